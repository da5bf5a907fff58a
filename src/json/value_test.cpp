/*
 * Pins the behaviour of the generic JSON value through its public interface: kinds, text contents,
 * object order, absent containers, equality, assignment from a child and extreme depth. The tests
 * share no state. Several compare the compact text from ToText instead of walking the tree, so a
 * change in the writer can fail them too.
 */
#include "json/value.h"

#include <gtest/gtest.h>

#include <string>

#include "json/writer.h"

namespace json {
namespace {

TEST(ValueTest, ScalarsKeepKindAndContent) {
  EXPECT_TRUE(Value().IsNull());
  EXPECT_TRUE(Value(nullptr).IsNull());
  EXPECT_TRUE(Value(true).AsBoolean());
  EXPECT_EQ(Value(42).AsNumber(), 42.0);
  EXPECT_EQ(Value(-1.5).AsNumber(), -1.5);
  EXPECT_EQ(Value("short").AsText(), "short");
  const std::string long_text(1000, 'x');
  EXPECT_EQ(Value(long_text).AsText(), long_text);
  // The length is passed because a plain C string would end at the NUL; all three bytes must be
  // kept.
  EXPECT_EQ(Value(std::string_view("a\0b", 3)).AsText(), std::string_view("a\0b", 3));
  // Kind accessors answer neutrally for other kinds.
  EXPECT_EQ(Value("x").AsNumber(), 0.0);
  EXPECT_EQ(Value(1).AsText(), "");
  EXPECT_EQ(Value(1).size(), 0u);
}

TEST(ValueTest, InlineAndHeapTextsSurviveCopyAndMove) {
  for (std::size_t length : {0u, 1u, 13u, 14u, 15u, 100u}) {
    const std::string text(length, 'q');
    Value original(text);
    // The copy comes first, since the move that follows leaves the original null.
    Value copy = original;
    Value moved = std::move(original);
    EXPECT_EQ(copy.AsText(), text);
    EXPECT_EQ(moved.AsText(), text);
    EXPECT_TRUE(original.IsNull());  // NOLINT(bugprone-use-after-move)
  }
}

TEST(ValueTest, ObjectKeepsMembersSortedByBytesAndUnique) {
  Value object = Value::Object();
  object["b"] = 1;
  object["a"] = 2;
  // Keys compare as unsigned bytes: 0xc3 is 195 and follows 'b' (98), but as a signed char it
  // would be -61 and come first.
  object["\xc3\xa9"] = 3;  // non-ASCII sorts after ASCII
  object["ab"] = 4;
  object["a"] = 5;  // replaces
  ASSERT_EQ(object.size(), 4u);
  EXPECT_EQ(object.Members()[0].Key(), "a");
  EXPECT_EQ(object.Members()[0].value.AsNumber(), 5);
  EXPECT_EQ(object.Members()[1].Key(), "ab");
  EXPECT_EQ(object.Members()[2].Key(), "b");
  EXPECT_EQ(object.Members()[3].Key(), "\xc3\xa9");
  ASSERT_NE(object.Find("ab"), nullptr);
  EXPECT_EQ(object.Find("ab")->AsNumber(), 4);
  EXPECT_EQ(object.Find("zz"), nullptr);
  EXPECT_TRUE(object.Erase("ab"));
  EXPECT_FALSE(object.Erase("ab"));
  EXPECT_EQ(object.size(), 3u);
}

TEST(ValueTest, ObjectFromMembersKeepsTheLaterOfRepeatedKeys) {
  std::vector<Member> members;
  members.push_back({"b", 1});
  members.push_back({"a", 2});
  members.push_back({"b", 3});
  members.push_back({"a", 4});
  members.push_back({"c", 5});
  // Which of two equal keys came later must survive the sorting: b:1, a:2, b:3, a:4, c:5 gives
  // a:4, b:3, c:5.
  const Value object = Value::ObjectFromMembers(std::move(members));
  EXPECT_EQ(ToText(object), R"({"a":4,"b":3,"c":5})");
}

TEST(ValueTest, AbsentContainersAreWrittenNullAndBecomePresentWhenFilled) {
  Value map = Value::AbsentObject();
  Value list = Value::AbsentArray();
  EXPECT_TRUE(map.IsObject());
  EXPECT_TRUE(map.IsAbsent());
  EXPECT_TRUE(list.IsArray());
  EXPECT_TRUE(list.IsAbsent());
  EXPECT_EQ(ToText(map), "null");
  EXPECT_EQ(ToText(list), "null");
  EXPECT_EQ(ToText(Value::Object()), "{}");
  EXPECT_EQ(ToText(Value::Array()), "[]");
  // Equality tells an absent object from both an empty one and null, although absent and null are
  // written alike.
  EXPECT_NE(map, Value::Object());
  EXPECT_NE(map, Value());
  map["k"] = "v";
  list.push_back(1);
  EXPECT_FALSE(map.IsAbsent());
  EXPECT_FALSE(list.IsAbsent());
  EXPECT_EQ(ToText(map), R"({"k":"v"})");
  EXPECT_EQ(ToText(list), "[1]");
}

TEST(ValueTest, EnvelopeCanBeBuiltDirectly) {
  Value envelope = Value::Object();
  // The reference points into envelope, so command is filled before result is added; an insertion
  // may move the members.
  Value& command = envelope["command"];
  command["query"] = Value::ArrayOf({"version", "cli"});
  command["options"] = Value::Object();
  envelope["result"]["status"] = "done";
  envelope["result"]["body"] = Value::AbsentObject();
  EXPECT_EQ(ToText(envelope),
            R"({"command":{"options":{},"query":["version","cli"]},"result":{"body":null,"status":"done"}})");
}

TEST(ValueTest, EqualityIsDeepAndExact) {
  Value a = Value::ArrayOf({1, "x", Value::Object()});
  Value b = a;
  EXPECT_EQ(a, b);
  b[2]["k"] = true;
  EXPECT_NE(a, b);
  // Number equality is neither plain ==, under which 0.0 and -0.0 match, nor a bit comparison,
  // under which these two NaNs would.
  EXPECT_NE(Value(0.0), Value(-0.0));
  EXPECT_NE(Value(1), Value("1"));
  EXPECT_NE(Value(std::numeric_limits<double>::quiet_NaN()), Value(std::numeric_limits<double>::quiet_NaN()));
}

TEST(ValueTest, AssigningAChildToItsParentIsSafe) {
  Value tree = Value::Object();
  tree["child"]["leaf"] = "text that is long enough for the heap";
  // The source lives inside the target, so the old contents of tree may be released only once the
  // child has been taken out.
  tree = std::move(tree["child"]);
  EXPECT_EQ(ToText(tree), R"({"leaf":"text that is long enough for the heap"})");
  Value list = Value::ArrayOf({Value::ArrayOf({1, 2})});
  list = list[0];
  EXPECT_EQ(ToText(list), "[1,2]");
}

// Deep values are destroyed, compared and written without machine recursion.
TEST(ValueTest, VeryDeepValuesAreHandledWithoutRecursion) {
  constexpr int kDepth = 1000000;
  Value root = Value::Array();
  Value* tip = &root;
  for (int i = 0; i < kDepth; ++i) {
    tip->push_back(Value::Object());
    // Indexing the empty object creates the member k. The pointer stays good because nothing is
    // added beside it later.
    tip = &(*tip)[0]["k"];
    *tip = Value::Array();
  }
  Value other = Value::Array();
  tip = &other;
  for (int i = 0; i < kDepth; ++i) {
    tip->push_back(Value::Object());
    tip = &(*tip)[0]["k"];
    *tip = Value::Array();
  }
  EXPECT_EQ(root, other);
  // Each level puts [{"k": in front and }] behind, 6 + 2 bytes, around an innermost [] of 2; depth
  // 1 gives [{"k":[]}], 10 bytes.
  EXPECT_EQ(ToText(root).size(), static_cast<std::size_t>(kDepth) * 8 + 2);
}

}  // namespace
}  // namespace json
