#include "helpers/settings.h"

#include <string>

#include <gtest/gtest.h>

#include "json/writer.h"
#include "testing/fake_environment.h"

namespace helpers {
namespace {

// A small tree that lives as long as the process, as the program's own does:
// the registry keeps pointers to the flags it binds.
struct Tree {
  cli::Command root{"zelk", ""};
  cli::Command group{"create", ""};
  cli::Command download{"download", ""};
  cli::Command bare{"bare", ""};
  std::string config;
  bool silent = false;

  Tree() {
    // Persistent flags of the root are inherited, which is how "config" and "silent" are reached
    // through the two leaf commands.
    root.PersistentFlags().AddText("config", "c", "", "", &config);
    root.PersistentFlags().AddBool("silent", "s", false, "", &silent);
    root.AddCommand(group);
    group.AddCommand(download);
    group.AddCommand(bare);
    download.LocalFlags().AddText("local-path", "l", "", "");
    download.LocalFlags().AddText("remote-path", "p", "", "");
    download.InitHelpFlag();
    bare.InitHelpFlag();
  }

  // Forgets every value given on a command line.
  void Reset() {
    for (cli::Command* node : {&download, &bare}) {
      // AllFlags includes inherited flags, so resetting the two leaves also resets the root's
      // "config" and "silent".
      for (cli::Flag* flag : node->AllFlags()) {
        flag->value = flag->default_value;
        // Restoring the value is not enough: a flag still marked as changed would win over the
        // environment even with an empty value.
        flag->changed = false;
      }
    }
  }
};

Tree& SharedTree() {
  static Tree tree;
  return tree;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree().Reset();
    Settings().SetEnvironment(env_.Lookup());
    Settings().AutomaticEnv();
  }
  void TearDown() override {
    tree().Reset();
    Settings().SetEnvironment(os::ProcessEnvironment());  // the registry outlives env_
  }
  static Tree& tree() { return SharedTree(); }

  testing_support::FakeEnvironment env_;
};

constexpr std::string_view kDownloadKeys[] = {"local-path", "remote-path"};

TEST_F(SettingsTest, FirstMissingKeyIsReported) {
  struct Case {
    const char* local;  // flag value, or nullptr when not given
    const char* remote;
    const char* env_remote;
    cli::Error expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, "'local-path' flag value required."},
      {".", nullptr, nullptr, "'remote-path' flag value required."},
      {".", "/242855/1", nullptr, std::nullopt},
      {".", nullptr, "/242855/1", std::nullopt},
      {".", "", "/242855/1", "'remote-path' flag value required."},
      {" ", " ", nullptr, std::nullopt},
      {nullptr, "/242855/1", nullptr, "'local-path' flag value required."},
  };
  for (const Case& c : cases) {
    tree().Reset();
    if (c.local) {
      ASSERT_EQ(tree().download.FindFlag("local-path")->Set(c.local), std::nullopt);
    }
    if (c.remote) {
      ASSERT_EQ(tree().download.FindFlag("remote-path")->Set(c.remote), std::nullopt);
    }
    if (c.env_remote) env_.Set("REMOTE-PATH", c.env_remote);
    else env_.Unset("REMOTE-PATH");
    EXPECT_EQ(BindAndCheckFlags(tree().download, kDownloadKeys), c.expected)
        << (c.local ? c.local : "-") << " " << (c.remote ? c.remote : "-");
  }
}

TEST_F(SettingsTest, EmptyKeyListNeverFails) {
  EXPECT_EQ(BindAndCheckFlags(tree().bare, {}), std::nullopt);
  EXPECT_EQ(CheckRequiredFlags({}), std::nullopt);
}

TEST_F(SettingsTest, BindsHelpAndInheritedFlagsLive) {
  EXPECT_EQ(BindAndCheckFlags(tree().bare, {}), std::nullopt);
  EXPECT_EQ(Settings().GetString("silent"), "false");
  EXPECT_EQ(Settings().GetString("help"), "false");
  EXPECT_EQ(Settings().GetString("config"), "");
  ASSERT_EQ(tree().bare.FindFlag("config")->Set("./settings.yaml"), std::nullopt);
  EXPECT_EQ(Settings().GetString("CONFIG"), "./settings.yaml");  // the live flag, not a copy
  // Binding the same node again changes nothing.
  EXPECT_EQ(BindAndCheckFlags(tree().bare, {}), std::nullopt);
  EXPECT_EQ(Settings().GetString("config"), "./settings.yaml");
}

TEST_F(SettingsTest, EnvelopeOfVersionCli) {
  json::Value body = json::Value::Object();
  body.Set("errors", json::Value::Array());
  body.Set("version", "0.1.1");
  json::Value envelope = GenerateCommandResultData({"version", "cli"}, {}, std::move(body), "done");
  EXPECT_EQ(json::ToText(envelope), R"({"command":{"options":{},"query":["version","cli"]},)"
                                    R"("result":{"body":{"errors":[],"version":"0.1.1"},"status":"done"}})");
}

TEST_F(SettingsTest, EnvelopeCarriesResolvedOptionTexts) {
  ASSERT_EQ(tree().download.FindFlag("local-path")->Set("a \"b\" <c> & d"), std::nullopt);
  env_.Set("REMOTE-PATH", "/242855/1");
  ASSERT_EQ(BindAndCheckFlags(tree().download, kDownloadKeys), std::nullopt);
  constexpr std::string_view keys[] = {"remote-path", "local-path", "remote-path"};
  json::Value envelope = GenerateCommandResultData({"create", "download"}, keys, json::Value::AbsentObject(), "done");
  EXPECT_EQ(json::ToText(envelope),
            R"({"command":{"options":{"local-path":"a \"b\" \u003cc\u003e \u0026 d","remote-path":"/242855/1"},)"
            R"("query":["create","download"]},"result":{"body":null,"status":"done"}})");
}

}  // namespace
}  // namespace helpers
