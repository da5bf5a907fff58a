// Runs the public JSON conformance corpus, read in place next to the project.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "json/reader.h"
#include "json/writer.h"

namespace json {
namespace {

namespace fs = std::filesystem;

// The corpus: under $ZELK_TESTDATA_DIR when set, else where the build found
// the shared test data.
fs::path CorpusDir() {
  const char* testdata = std::getenv("ZELK_TESTDATA_DIR");
  return fs::path(testdata ? testdata : ZELK_TESTDATA_DIR) / "json-test-suite";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files of a corpus directory whose names start with `prefix`, sorted.
std::map<std::string, std::string> Files(const std::string& dir, const std::string& prefix) {
  std::map<std::string, std::string> files;
  const fs::path path = CorpusDir() / dir;
  if (!fs::is_directory(path)) return files;
  for (const auto& entry : fs::directory_iterator(path)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) files.emplace(name, ReadFile(entry.path()));
  }
  return files;
}

// `count` times U+FFFD in UTF-8.
std::string Replacements(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "\xef\xbf\xbd";
  return text;
}

class ConformanceTest : public testing::Test {
 protected:
  void SetUp() override {
    // A missing corpus is a failure: a skip would count as a pass.
    ASSERT_TRUE(fs::is_directory(CorpusDir() / "test_parsing")) << "corpus not found at " << CorpusDir();
  }
};

TEST_F(ConformanceTest, AcceptsEveryValidText) {
  // Surrogate pairs, down to the last one (U+10FFFF), become one character each.
  const std::map<std::string, std::string> written = {
      {"y_string_accepted_surrogate_pair.json", "[\"\xf0\x90\x90\xb7\"]"},
      {"y_string_accepted_surrogate_pairs.json", "[\"\xf0\x9f\x98\xb9\xf0\x9f\x92\x8d\"]"},
      {"y_string_last_surrogates_1_and_2.json", "[\"\xf4\x8f\xbf\xbf\"]"},
      {"y_string_surrogates_U+1D11E_MUSICAL_SYMBOL_G_CLEF.json", "[\"\xf0\x9d\x84\x9e\"]"},
      {"y_string_unicode_U+10FFFE_nonchar.json", "[\"\xf4\x8f\xbf\xbe\"]"},
      {"y_string_unicode_U+1FFFE_nonchar.json", "[\"\xf0\x9f\xbf\xbe\"]"},
  };
  const auto files = Files("test_parsing", "y_");
  EXPECT_GE(files.size(), 90u);
  std::size_t checked = 0;
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    const std::optional<Value> value = Parse(text);
    ASSERT_TRUE(value.has_value());
    if (auto it = written.find(name); it != written.end()) {
      EXPECT_EQ(ToText(*value), it->second);
      ++checked;
    }
    // What is written reads back as the same value.
    const std::optional<Value> again = Parse(ToText(*value));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *value);
  }
  EXPECT_EQ(checked, written.size());
}

TEST_F(ConformanceTest, RejectsEveryInvalidText) {
  const auto files = Files("test_parsing", "n_");
  EXPECT_GE(files.size(), 180u);
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Parse(text).has_value());
  }
}

// The implementation-defined texts: rejected for a byte-order mark or text
// that is not UTF-8 JSON at all, otherwise accepted with U+FFFD for bad bytes
// and surrogates, null for overflowing and signed zero for underflowing numbers.
TEST_F(ConformanceTest, DecidesImplementationDefinedTexts) {
  const std::set<std::string> rejected = {
      "i_string_UTF-16LE_with_BOM.json",
      "i_string_utf16BE_no_BOM.json",
      "i_string_utf16LE_no_BOM.json",
      "i_structure_UTF-8_BOM_empty_object.json",
  };
  const std::map<std::string, std::string> written = {
      {"i_number_double_huge_neg_exp.json", "[0]"},
      {"i_number_huge_exp.json", "[null]"},
      {"i_number_neg_int_huge_exp.json", "[null]"},
      {"i_number_pos_double_huge_exp.json", "[null]"},
      {"i_number_real_neg_overflow.json", "[null]"},
      {"i_number_real_pos_overflow.json", "[null]"},
      {"i_number_real_underflow.json", "[0]"},
      {"i_number_too_big_neg_int.json", "[-1.2312312312312312e+29]"},
      {"i_number_too_big_pos_int.json", "[100000000000000000000]"},
      {"i_object_key_lone_2nd_surrogate.json", "{\"\xef\xbf\xbd\":0}"},
      {"i_string_1st_surrogate_but_2nd_missing.json", "[\"\xef\xbf\xbd\"]"},
      {"i_string_1st_valid_surrogate_2nd_invalid.json", "[\"\xef\xbf\xbd\xe1\x88\xb4\"]"},
      {"i_string_UTF-8_invalid_sequence.json", "[\"\xe6\x97\xa5\xd1\x88\xef\xbf\xbd\"]"},
      {"i_string_UTF8_surrogate_U+D800.json", "[\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"]"},
      {"i_string_incomplete_surrogate_and_escape_valid.json", "[\"\xef\xbf\xbd\\n\"]"},
      {"i_string_incomplete_surrogate_pair.json",
       "[\"\xef\xbf\xbd"
       "a\"]"},
      {"i_string_incomplete_surrogates_escape_valid.json", "[\"\xef\xbf\xbd\xef\xbf\xbd\\n\"]"},
      {"i_string_invalid_lonely_surrogate.json", "[\"\xef\xbf\xbd\"]"},
      {"i_string_invalid_surrogate.json",
       "[\"\xef\xbf\xbd"
       "abc\"]"},
      {"i_string_lone_second_surrogate.json", "[\"\xef\xbf\xbd\"]"},
      {"i_string_invalid_utf-8.json", "[\"\xef\xbf\xbd\"]"},
      {"i_string_inverted_surrogates_U+1D11E.json", "[\"\xef\xbf\xbd\xef\xbf\xbd\"]"},
      {"i_string_iso_latin_1.json", "[\"\xef\xbf\xbd\"]"},
      {"i_string_overlong_sequence_2_bytes.json", "[\"\xef\xbf\xbd\xef\xbf\xbd\"]"},
      {"i_string_truncated-utf-8.json", "[\"\xef\xbf\xbd\xef\xbf\xbd\"]"},
  };
  const auto files = Files("test_parsing", "i_");
  EXPECT_GE(files.size(), 30u);
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    const std::optional<Value> value = Parse(text);
    if (rejected.count(name) != 0) {
      EXPECT_FALSE(value.has_value());
      continue;
    }
    ASSERT_TRUE(value.has_value());
    if (auto it = written.find(name); it != written.end()) {
      EXPECT_EQ(ToText(*value), it->second);
    }
  }
}

TEST_F(ConformanceTest, RewritesTransformTextsByOurRules) {
  const std::map<std::string, std::string> written = {
      {"number_-9223372036854775808.json", "[-9223372036854776000]"},
      {"number_-9223372036854775809.json", "[-9223372036854776000]"},
      {"number_1.0.json", "[1]"},
      {"number_1.000000000000000005.json", "[1]"},
      {"number_1000000000000000.json", "[1000000000000000]"},
      {"number_10000000000000000999.json", "[10000000000000000000]"},
      {"number_1e-999.json", "[0]"},
      {"number_1e6.json", "[1000000]"},
      {"number_9223372036854775807.json", "[9223372036854776000]"},
      {"number_9223372036854775808.json", "[9223372036854776000]"},
      {"object_key_nfc_nfd.json", "{\"e\xcc\x81\":\"NFD\",\"\xc3\xa9\":\"NFC\"}"},
      {"object_key_nfd_nfc.json", "{\"e\xcc\x81\":\"NFD\",\"\xc3\xa9\":\"NFC\"}"},
      {"object_same_key_different_values.json", "{\"a\":2}"},
      {"object_same_key_same_value.json", "{\"a\":1}"},
      {"object_same_key_unclear_values.json", "{\"a\":-0}"},
      {"string_1_escaped_invalid_codepoint.json", "[\"\xef\xbf\xbd\"]"},
      {"string_1_invalid_codepoint.json", "[\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"]"},
      {"string_2_escaped_invalid_codepoints.json", "[\"\xef\xbf\xbd\xef\xbf\xbd\"]"},
      {"string_2_invalid_codepoints.json", "[\"" + Replacements(6) + "\"]"},
      {"string_3_invalid_codepoints.json", "[\"" + Replacements(9) + "\"]"},
      {"string_3_escaped_invalid_codepoints.json", "[\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"]"},
      {"string_with_escaped_NULL.json", "[\"A\\u0000B\"]"},
  };
  const auto files = Files("test_transform", "");
  EXPECT_GE(files.size(), 20u);
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    const std::optional<Value> value = Parse(text);
    ASSERT_TRUE(value.has_value());
    auto it = written.find(name);
    if (it == written.end()) continue;
    EXPECT_EQ(ToText(*value), it->second);
  }
}

}  // namespace
}  // namespace json
