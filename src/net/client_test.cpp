#include "net/client.h"

#include <gtest/gtest.h>

#include <map>

namespace net {
namespace {

class CountingSink : public ResponseSink {
 public:
  std::optional<std::string> Begin(const Response&) override {
    ++begins;
    return std::nullopt;
  }
  std::optional<std::string> Write(std::string_view) override { return std::nullopt; }
  void End() override { ++ends; }
  int begins = 0;
  int ends = 0;
};

EnvLookup NoEnvironment() {
  return [](const char*) -> const char* { return nullptr; };
}

TEST(Get, UnparsableAddressIsASetupFailure) {
  CountingSink sink;
  auto failure = Get(Request{"https://svc.test/a%zz", {}}, sink, NoEnvironment());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->stage, Stage::kSetup);
  EXPECT_EQ(failure->message, "parse \"https://svc.test/a%zz\": invalid URL escape \"%zz\"");
  EXPECT_EQ(sink.begins, 0);
}

TEST(Get, RefusedConnectionIsASendFailureNamingTheAddress) {
  CountingSink sink;
  // Port 1 on loopback: nothing listens there, and loopback is never proxied.
  std::map<std::string, std::string> env{{"HTTPS_PROXY", "http://user:s3cret@proxy.invalid:8080"}};
  auto failure = Get(Request{"https://user:pw@127.0.0.1:1/x?y", {}}, sink, [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->stage, Stage::kSend);
  EXPECT_TRUE(failure->message.starts_with("Get \"https://user:***@127.0.0.1:1/x?y\": ")) << failure->message;
  EXPECT_EQ(failure->message.find("s3cret"), std::string::npos);
  EXPECT_EQ(sink.begins, 0);
}

TEST(Get, OnlyHttpAndHttpsAreFetched) {
  CountingSink sink;
  auto failure = Get(Request{"ftp://127.0.0.1/x", {}}, sink, NoEnvironment());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->stage, Stage::kSend);
  EXPECT_EQ(failure->message, "Get \"ftp://127.0.0.1/x\": unsupported protocol scheme \"ftp\"");
}

TEST(Response, GetMatchesNamesWithoutCaseAndTakesTheFirst) {
  Response head{200, {{"Content-Type", "a"}, {"content-type", "b"}, {"X", ""}}};
  EXPECT_EQ(head.Get("CONTENT-TYPE"), "a");
  EXPECT_EQ(head.Get("x"), "");
  EXPECT_EQ(head.Get("missing"), std::nullopt);
}

}  // namespace
}  // namespace net
