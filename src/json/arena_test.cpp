// Values of a decoded tree live in the tree's arena: these cases take values
// out of trees, change trees in place and destroy them in every order.
// Faults show as use-after-free or leaks under the sanitizers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace json {
namespace {

constexpr std::string_view kText =
    R"([{"name":"a text longer than the inline room","list":[1,2,{"deep":"another long text, out of line"}]},)"
    R"({"b":"short","name":"second long text that is not inline","z":[]},"a top-level long text element"])";

Value Decode(std::string_view text = kText) {
  std::optional<Value> value = Parse(text);
  EXPECT_TRUE(value.has_value());
  return value ? std::move(*value) : Value();
}

TEST(ArenaTest, ValuesMovedOutOfATreeOutliveIt) {
  Value first;
  Value last_text;
  Value deep;
  {
    Value tree = Decode();
    first = std::move(tree[0]);
    last_text = std::move(tree[2]);
    deep = std::move(*first.Find("list"));
    EXPECT_TRUE(tree[0].IsNull());
  }  // the tree is gone; what was taken out stays
  EXPECT_EQ(ToText(first), R"({"list":null,"name":"a text longer than the inline room"})");
  EXPECT_EQ(last_text.AsText(), "a top-level long text element");
  EXPECT_EQ(ToText(deep), R"([1,2,{"deep":"another long text, out of line"}])");
  Value deeper = std::move(deep[2]);
  deep = Value();
  first = Value();
  EXPECT_EQ(ToText(deeper), R"({"deep":"another long text, out of line"})");
}

TEST(ArenaTest, CopiesAreIndependentOfTheTree) {
  Value copy;
  Value text_copy;
  {
    const Value tree = Decode();
    copy = tree[1];
    text_copy = tree[2];
    EXPECT_EQ(copy, tree[1]);
  }
  EXPECT_EQ(ToText(copy), R"({"b":"short","name":"second long text that is not inline","z":[]})");
  EXPECT_EQ(text_copy.AsText(), "a top-level long text element");
}

TEST(ArenaTest, ChangedTreesReleaseWhatWasStoredInThem) {
  Value tree = Decode();
  const std::string long_text(100, 'x');
  tree[0]["name"] = long_text;  // replaces an arena text by a heap text
  tree[0]["added key that is long enough"] = Value::Array();
  tree[0]["added key that is long enough"].push_back(long_text);
  (*tree[0].Find("list")).push_back(Value::ArrayOf({long_text, Value(1)}));  // grows an arena block
  tree[1].Erase("name");
  tree[2] = Decode(R"({"other tree":"with a text of its own, long enough"})");  // a second arena
  tree.push_back(std::move(tree[0]));  // a value of the tree moved into the tree
  tree[1] = std::move(tree[1]);
  EXPECT_EQ(ToText(tree), R"([null,{"b":"short","z":[]},{"other tree":"with a text of its own, long enough"},)"
                          R"({"added key that is long enough":[")" +
                              long_text +
                              R"("],"list":[1,2,)"
                              R"({"deep":"another long text, out of line"},[")" +
                              long_text + R"(",1]],"name":")" + long_text + R"("}])");
  Value kept = std::move(tree[3]);
  tree = Value();
  EXPECT_EQ(kept.size(), 3u);
}

TEST(ArenaTest, ATreeCanBeReplacedByItsOwnChild) {
  Value tree = Decode();
  tree = std::move(tree[0]);
  EXPECT_EQ(tree.Find("name")->AsText(), "a text longer than the inline room");
  tree = std::move(*tree.Find("list"));
  EXPECT_EQ(ToText(tree), R"([1,2,{"deep":"another long text, out of line"}])");
  Value text = Decode(R"("a decoded long text at the top level")");
  text = Value(std::string_view(text.AsText()).substr(2));
  EXPECT_EQ(text.AsText(), "decoded long text at the top level");
}

TEST(ArenaTest, RepeatedKeysInAnArenaKeepTheLater) {
  const Value tree = Decode(R"({"k":"first value of the repeated key","a":1,"k":"second value, the one kept"})");
  EXPECT_EQ(ToText(tree), R"({"a":1,"k":"second value, the one kept"})");
}

TEST(ArenaTest, LargeTreesAndLargeBlocksDecodeWhole) {
  // Mapped chunks, blocks larger than a chunk's share, and a text of its own chunk.
  std::string text = "[";
  for (int i = 0; i < 200000; ++i)
    text += R"({"key":"member text that is out of line", "n":)" + std::to_string(i) + "},";
  const std::string long_text(3 << 20, 'y');
  text += "\"" + long_text + "\"]";
  Value tree = Decode(text);
  ASSERT_EQ(tree.size(), 200001u);
  EXPECT_EQ(tree[199999].Find("n")->AsNumber(), 199999);
  EXPECT_EQ(tree[200000].AsText(), long_text);
  Value taken = std::move(tree[200000]);
  tree = Value();
  EXPECT_EQ(taken.AsText().size(), long_text.size());
}

}  // namespace
}  // namespace json
