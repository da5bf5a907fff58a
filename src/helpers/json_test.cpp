#include "helpers/json.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/writer.h"

namespace helpers {
namespace {

struct DecodeCase {
  std::string_view answer;
  std::string_view as_map;   // body written after UnmarshalJSONToMap
  std::string_view as_list;  // body written after UnmarshalJSONToSliceOfMap
};

TEST(UnmarshalTest, MapAndListDecodingsOfTopLevelKinds) {
  const DecodeCase cases[] = {
      {"[]", "{}", "[]"},
      {"{}", "{}", "null"},
      {"null", "null", "null"},
      {" null ", "null", "null"},
      {"", "{}", "null"},
      {"   ", "{}", "null"},
      {"{\"a\":1} x", "{}", "null"},
      {"[1] [2]", "{}", "null"},
      {"\xef\xbb\xbf{}", "{}", "null"},
      {"{\"a\":", "{}", "null"},
      {"\"text\"", "{}", "null"},
      {"42", "{}", "null"},
      // A number out of a double's range is still a number, not the literal null.
      {"1e308", "{}", "null"},
      {"1e400", "{}", "null"},
      {"-1e400", "{}", "null"},
      {" 1e999 ", "{}", "null"},
      {"\n-1E+400\t", "{}", "null"},
      {"1e-400", "{}", "null"},
      {"[1e400]", "{}", "[null]"},
      {"{\"n\":1e400}", "{\"n\":null}", "null"},
      {"\tnull\r\n", "null", "null"},
      // Each JSON blank before the literal counts; other white space is no blank.
      {"\rnull", "null", "null"},
      {"\nnull", "null", "null"},
      {"\r\n\t null", "null", "null"},
      {"\fnull", "{}", "null"},
      {"\vnull", "{}", "null"},
      {"\r1e400", "{}", "null"},
      {"true", "{}", "null"},
      {R"([{"b":1,"a":2},7,"t",null,[]])", "{}", R"([{"a":2,"b":1},null,null,null,null])"},
      {R"([{},{"x":[1,{"z":null,"y":{}}]}])", "{}", R"([{},{"x":[1,{"y":{},"z":null}]}])"},
      {R"({"id":242855,"name":"a<b>&c","list":[1.0,1e2,0.0000001,0.000001,1e21,-0,1e400]})",
       R"({"id":242855,"list":[1,100,1e-7,0.000001,1e+21,-0,null],"name":"a\u003cb\u003e\u0026c"})", "null"},
      {R"({"k":"x","k":"y"})", R"({"k":"y"})", "null"},
      {R"({"e":"\u00e9","s":"\/","l":"\u003c"})", "{\"e\":\"\xc3\xa9\",\"l\":\"\\u003c\",\"s\":\"/\"}", "null"},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.answer)));
    const json::Value map = UnmarshalJSONToMap(c.answer);
    EXPECT_TRUE(map.IsObject());
    EXPECT_EQ(json::ToText(map), c.as_map);
    const json::Value list = UnmarshalJSONToSliceOfMap(c.answer);
    EXPECT_TRUE(list.IsArray());
    EXPECT_EQ(json::ToText(list), c.as_list);
    for (const json::Value& slot : list.Items()) EXPECT_TRUE(slot.IsObject());
  }
}

TEST(UnmarshalTest, DeepAnswersDecodeOrAreRejectedWithoutCrashing) {
  const std::string ok = "{\"a\":" + std::string(9999, '[') + std::string(9999, ']') + "}";
  EXPECT_EQ(UnmarshalJSONToMap(ok).size(), 1u);
  const std::string deep = "[" + std::string(100000, '[') + std::string(100000, ']') + "]";
  EXPECT_TRUE(UnmarshalJSONToSliceOfMap(deep).IsAbsent());
  EXPECT_EQ(json::ToText(UnmarshalJSONToMap(deep)), "{}");
}

// Captures what MarshalAndPrint writes on standard output through a pipe.
class StdoutCapture {
 public:
  StdoutCapture() {
    EXPECT_EQ(pipe(fds_), 0);
    saved_ = dup(STDOUT_FILENO);
    dup2(fds_[1], STDOUT_FILENO);
    close(fds_[1]);
  }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  ~StdoutCapture() {
    Restore();
    close(fds_[0]);
  }
  // Restores standard output and returns what was written meanwhile.
  std::string Take() {
    Restore();
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

json::Value VersionEnvelope() {
  json::Value envelope = json::Value::Object();
  envelope["command"]["query"] = json::Value::ArrayOf({"version", "cli"});
  envelope["command"]["options"] = json::Value::Object();
  envelope["result"]["body"]["version"] = "0.1.1";
  envelope["result"]["body"]["errors"] = json::Value::Array();
  envelope["result"]["status"] = "done";
  return envelope;
}

TEST(MarshalAndPrintTest, PrintsOneCompactLine) {
  StdoutCapture capture;
  MarshalAndPrint(VersionEnvelope(), false);
  EXPECT_EQ(capture.Take(),
            "{\"command\":{\"options\":{},\"query\":[\"version\",\"cli\"]},"
            "\"result\":{\"body\":{\"errors\":[],\"version\":\"0.1.1\"},\"status\":\"done\"}}\n");
}

TEST(MarshalAndPrintTest, OptionTextsAreEscaped) {
  json::Value envelope = json::Value::Object();
  envelope["command"]["options"]["aql-filter"] = R"(name == "a<b>&c")";
  StdoutCapture capture;
  MarshalAndPrint(envelope, false);
  EXPECT_EQ(capture.Take(), R"({"command":{"options":{"aql-filter":"name == \"a\u003cb\u003e\u0026c\""}}})"
                            "\n");
}

TEST(MarshalAndPrintTest, SilentPrintsNothing) {
  StdoutCapture capture;
  MarshalAndPrint(VersionEnvelope(), true);
  EXPECT_EQ(capture.Take(), "");
}

TEST(MarshalAndPrintTest, IgnoresBrokenPipeAndClosedOutput) {
  EXPECT_EXIT(
      {
        int fds[2];
        if (pipe(fds) != 0) _exit(2);
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        MarshalAndPrint(VersionEnvelope(), false);
        close(STDOUT_FILENO);
        MarshalAndPrint(VersionEnvelope(), false);
        _exit(0);
      },
      testing::ExitedWithCode(0), "^$");
}

TEST(MarshalAndPrintTest, UnencodableValueEndsWithTheFatalLine) {
  json::Value envelope = json::Value::Object();
  envelope["result"]["body"] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EXIT(MarshalAndPrint(envelope, false), testing::ExitedWithCode(1),
              "^[0-9/]{10} [0-9:]{8} json: unsupported value: NaN\n$");
  // Even when silent: the encoding fails before the flag is looked at.
  EXPECT_EXIT(MarshalAndPrint(envelope, true), testing::ExitedWithCode(1), "unsupported value");
}

}  // namespace
}  // namespace helpers
