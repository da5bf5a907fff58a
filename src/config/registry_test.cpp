/*
 * Exercises the registry against real files in a scratch directory and, where variables matter, a
 * fake environment that a test can change between lookups. Most tests write files, configure a
 * Registry, call ReadInConfig, and then check both the answered text and what was chosen. Search
 * gives the set-up shared by the tests that look a file up by stem; the others set a path directly
 * or call single setters. Each test builds its own registries, so no chosen path or file value
 * carries over.
 */
#include "config/registry.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/formats.h"
#include "testing/fake_environment.h"
#include "testing/scratch_dir.h"

namespace config {
namespace {

namespace fs = std::filesystem;

// A fresh directory and an empty environment per test.
class RegistryTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& content) { return scratch_.Write(name, content); }

  // Sets the registry up as the program's start-up does when it searches.
  void Search(Registry& registry) {
    // The environment goes in before the directory, because AddConfigPath expands variables at
    // once through whatever lookup is set.
    registry.SetEnvironment(env_.Lookup());
    registry.AddConfigPath(dir_.string());
    // With the type forced, whatever file the search picks is parsed as YAML, and the bare ".zelk"
    // becomes a candidate too.
    registry.SetConfigType("yaml");
    registry.SetConfigName(".zelk");
    registry.AutomaticEnv();
  }

  // A command-line flag as the registry sees it.
  struct TextFlag {
    std::string value, default_value;
    bool changed = false;
    // The view points into this object, so a TextFlag must stay in place and alive for as long as
    // the registry may resolve its key.
    FlagView View() const { return {&value, &default_value, &changed}; }
  };

  testing_support::ScratchDir scratch_{"registry"};
  // Declared after scratch_ because members are initialised in declaration order and this
  // reference is taken from it.
  const fs::path& dir_ = scratch_.path();
  testing_support::FakeEnvironment env_;
};

// Starts with the file as the only source with a value and adds stronger ones to the same
// registry, which shows that nothing is cached between lookups.
TEST_F(RegistryTest, PrecedenceFlagEnvironmentFileDefault) {
  Write(".zelk.yaml", "remote-path: /242855/1\n");
  TextFlag flag;
  flag.default_value = "/default/0";
  Registry registry;
  Search(registry);
  ASSERT_EQ(registry.ReadInConfig(), std::nullopt);
  // Binding after the read works as well as before it: flags and file values are kept apart and
  // meet only in Resolve. The flag is not marked as changed yet, so its default stays behind the
  // file.
  registry.BindFlag("remote-path", flag.View());

  auto source = [&] { return registry.Resolve("remote-path").source; };
  EXPECT_EQ(registry.GetString("remote-path"), "/242855/1");  // the file
  EXPECT_EQ(source(), Source::kFile);
  env_.Set("REMOTE-PATH", "/242855/2");
  EXPECT_EQ(registry.GetString("remote-path"), "/242855/2");  // the environment, read anew
  EXPECT_EQ(source(), Source::kEnvironment);
  env_.Set("REMOTE-PATH", "");
  EXPECT_EQ(registry.GetString("remote-path"), "/242855/1");  // empty counts as absent
  env_.Set("REMOTE-PATH", "/242855/2");
  flag.value = "/242855/1/0";
  // Changing the flag object is enough, with no second BindFlag, since the registry follows
  // pointers to it.
  flag.changed = true;
  EXPECT_EQ(registry.GetString("remote-path"), "/242855/1/0");  // the live flag wins
  EXPECT_EQ(source(), Source::kFlag);
  flag.value = "";
  // The file and the environment both still hold text here, so an empty answer proves that the
  // given flag stopped the lookup. The upper-case key also checks that case does not matter.
  EXPECT_EQ(registry.GetString("REMOTE-PATH"), "");  // even when given empty
  EXPECT_EQ(source(), Source::kFlag);
}

TEST_F(RegistryTest, DefaultsWithoutFileOrEnvironment) {
  TextFlag flag;
  flag.default_value = ".";
  Registry registry;
  registry.SetEnvironment(env_.Lookup());
  registry.AutomaticEnv();
  // With no binding, variable or file, Resolve returns its empty result, whose source kNone tells
  // it apart from a source that answered with empty text.
  EXPECT_EQ(registry.GetString("local-path"), "");
  EXPECT_EQ(registry.Resolve("local-path").source, Source::kNone);
  // Bound in mixed case and looked up in lower case, to check that BindFlag folds the key.
  registry.BindFlag("Local-Path", flag.View());
  EXPECT_EQ(registry.GetString("local-path"), ".");
  EXPECT_EQ(registry.Resolve("local-path").source, Source::kDefault);
  TextFlag other;
  registry.BindFlag("local-path", other.View());  // replaces the binding
  EXPECT_EQ(registry.GetString("local-path"), "");
}

// The variable is already set at the first lookup, so only the switch can explain the change. The
// second half shows that upper-casing leaves the hyphen alone: REMOTE_PATH does not answer for
// "remote-path".
TEST_F(RegistryTest, EnvironmentNeedsAutomaticEnvAndTheExactName) {
  Registry registry;
  registry.SetEnvironment(env_.Lookup());
  env_.Set("REMOTE-PATH", "/1/2");
  EXPECT_EQ(registry.GetString("remote-path"), "");
  registry.AutomaticEnv();
  EXPECT_EQ(registry.GetString("Remote-Path"), "/1/2");
  env_.Unset("REMOTE-PATH");
  env_.Set("REMOTE_PATH", "/1/2");
  EXPECT_EQ(registry.GetString("remote-path"), "");
}

TEST_F(RegistryTest, FileValueKinds) {
  // One key for each kind. The quoted '007' stays text and keeps its zeros, while the unquoted
  // 0x10 is an integer and comes out in decimal as 16.
  Write(".zelk.yaml", "a: [1, 2]\nb: {x: 1}\nc: null\nd: true\ne: 0x10\nf: 2024-01-02\ng: '007'\nNested:\n  Key: v\n");
  Registry registry;
  Search(registry);
  ASSERT_EQ(registry.ReadInConfig(), std::nullopt);
  EXPECT_EQ(registry.GetString("a"), "");
  EXPECT_EQ(registry.GetString("b"), "");
  EXPECT_EQ(registry.GetString("c"), "");
  EXPECT_EQ(registry.GetString("d"), "true");
  EXPECT_EQ(registry.GetString("e"), "16");
  EXPECT_EQ(registry.GetString("f"), "2024-01-02 00:00:00 +0000 UTC");
  EXPECT_EQ(registry.GetString("g"), "007");
  // The file spells these Nested and Key; the reader stores them in lower case and Resolve lowers
  // the request, so both spellings meet.
  EXPECT_EQ(registry.GetString("nested.key"), "v");
  EXPECT_EQ(registry.GetString("NESTED.KEY"), "v");
  TextFlag flag;
  flag.default_value = "fallback";
  registry.BindFlag("c", flag.View());
  EXPECT_EQ(registry.GetString("c"), "fallback");  // null is absent
}

// Each case lists the files present, the one the search must pick, and the value it gives when
// parsed as YAML. The JSON object is also valid YAML and answers "/j". The TOML and properties
// lines are not YAML mappings, so those files are chosen yet give no value; the search does not go
// on to a file that would parse.
TEST_F(RegistryTest, SearchOrderAndForcedYaml) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::string chosen;
    std::string value;
  } cases[] = {
      {{{".zelk.yaml", "remote-path: /y\n"}, {".zelk.json", "{\"remote-path\": \"/j\"}"}}, ".zelk.json", "/j"},
      {{{".zelk.yaml", "remote-path: /y\n"}, {".zelk.toml", "remote-path = \"/t\"\n"}}, ".zelk.toml", ""},
      {{{".zelk", "remote-path: /bare\n"}}, ".zelk", "/bare"},
      {{{".zelk.ini", "remote-path: /ini\n"}, {".zelk", "remote-path: /bare\n"}}, ".zelk.ini", "/ini"},
      {{{".zelk.env", "remote-path: /env\n"}, {".zelk.yml", "remote-path: /yml\n"}}, ".zelk.yml", "/yml"},
      {{{".zelk.properties", "remote-path=/p\n"}}, ".zelk.properties", ""},
  };
  for (const Case& c : cases) {
    // Files left from the case before could rank higher and be picked instead.
    scratch_.Clear();
    for (const auto& [name, content] : c.files) Write(name, content);
    Registry registry;
    Search(registry);
    static_cast<void>(registry.ReadInConfig());  // a file that does not parse shows as no value
    EXPECT_EQ(registry.ConfigFileUsed(), (dir_ / c.chosen).string());
    EXPECT_EQ(registry.GetString("remote-path"), c.value) << c.chosen;
  }
}

// The directory and the dangling link carry names that are tried before ".zelk.yaml", so the
// search has to pass over both to reach the good link.
TEST_F(RegistryTest, DirectoriesSkippedLinksFollowed) {
  fs::create_directory(dir_ / ".zelk.json");
  std::string target = Write("real.yaml", "remote-path: /linked\n");
  fs::create_symlink(dir_ / "missing", dir_ / ".zelk.toml");  // dangling: absent
  fs::create_symlink(target, dir_ / ".zelk.yaml");
  Registry registry;
  Search(registry);
  ASSERT_EQ(registry.ReadInConfig(), std::nullopt);
  // The path kept is that of the link, not of its target.
  EXPECT_EQ(registry.ConfigFileUsed(), (dir_ / ".zelk.yaml").string());
  EXPECT_EQ(registry.GetString("remote-path"), "/linked");
}

TEST_F(RegistryTest, NothingFound) {
  Registry registry;
  Search(registry);
  EXPECT_NE(registry.ReadInConfig(), std::nullopt);
  // The path is stored only after a search succeeds, so a failed one leaves it empty and a later
  // call searches again.
  EXPECT_EQ(registry.ConfigFileUsed(), "");
  EXPECT_TRUE(registry.FileValues().empty());
}

// No type is forced, so the extension alone selects the parser. It is matched with its letter
// case, so "YAML" is not supported; ".zelk" counts as having the extension "zelk". The last case
// has a supported extension but content that is not JSON, so it fails in the parser rather than at
// the format check.
TEST_F(RegistryTest, ExplicitFileFormatComesFromTheExtension) {
  struct Case {
    std::string name;
    std::string content;
    std::string value;
  } cases[] = {
      {"settings.json", "{\"remote-path\": \"/242855/1/0\"}", "/242855/1/0"},
      {"settings.yaml", "remote-path: /y\n", "/y"},
      {"settings.toml", "remote-path = \"/t\"\n", "/t"},
      {"settings.tfvars", "remote-path = \"/h\"\n", "/h"},
      {"settings.props", "remote-path=/p\n", "/p"},
      {"settings.YAML", "remote-path: /y\n", ""},
      {"settings.conf", "remote-path: /y\n", ""},
      {"settings", "remote-path: /y\n", ""},
      {"settings.", "remote-path: /y\n", ""},
      {".zelk", "remote-path: /y\n", ""},
      {"settings.json", "remote-path: /y\n", ""},
  };
  for (const Case& c : cases) {
    std::string path = Write(c.name, c.content);
    Registry registry;
    registry.SetConfigFile(path);
    registry.AutomaticEnv();
    auto error = registry.ReadInConfig();
    // The read error goes into the failure message, as a case that expects no value does not say
    // why none came.
    EXPECT_EQ(registry.GetString("remote-path"), c.value) << c.name << ": " << error.value_or("");
    fs::remove(path);
  }
}

// An explicit path skips the search and its test for directories, so here the read itself has to
// refuse what is not a regular file.
TEST_F(RegistryTest, UnreadableFilesGiveNoValues) {
  Registry missing;
  missing.SetConfigFile((dir_ / "absent.yaml").string());
  EXPECT_NE(missing.ReadInConfig(), std::nullopt);

  fs::create_directory(dir_ / "dir.yaml");
  Registry directory;
  directory.SetConfigFile((dir_ / "dir.yaml").string());
  EXPECT_NE(directory.ReadInConfig(), std::nullopt);
  EXPECT_TRUE(directory.FileValues().empty());

  // A FIFO is refused without waiting for a writer.
  const std::string fifo = (dir_ / "fifo.yaml").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Registry pipe;
  pipe.SetConfigFile(fifo);
  // The full text is compared: the failed step, the path, then the reason, as ReadWholeFile joins
  // them.
  EXPECT_EQ(pipe.ReadInConfig(), "read " + fifo + ": not a regular file");
}

TEST_F(RegistryTest, OversizedFilesAreRefusedUnread) {
  // 17 MiB that take no room on disk: a hole after the first line.
  std::string path = Write("big.yaml", "remote-path: /1/2\n");
  // 17 << 20 is 17825792 bytes, above the limit of 16777216.
  fs::resize_file(path, 17 << 20);
  Registry registry;
  registry.SetConfigFile(path);
  EXPECT_EQ(registry.ReadInConfig(), "read " + path + ": file too large");
  EXPECT_EQ(registry.GetString("remote-path"), "");

  Registry endless;  // a device that never ends is cut off too
  endless.SetConfigFile("/dev/zero");
  // "/dev/zero" has no extension; without a forced type the format check would fail first and the
  // device would never be reached.
  endless.SetConfigType("yaml");
  EXPECT_NE(endless.ReadInConfig(), std::nullopt);
}

TEST_F(RegistryTest, SearchNamesAreWhatTheSearchTries) {
  Registry registry;
  // No stem means no names at all, rather than bare extensions such as ".json".
  EXPECT_TRUE(registry.SearchNames().empty());
  registry.SetConfigName("app");
  std::vector<std::string> names = registry.SearchNames();
  ASSERT_EQ(names.size(), kFormats.size());
  // The first and last names pin the ends of the priority order: JSON is preferred, INI comes last
  // among the formats.
  EXPECT_EQ(names.front(), "app.json");
  EXPECT_EQ(names.back(), "app.ini");
  // A forced type adds the bare stem, tried last; a file by that name alone is found.
  registry.SetConfigType("yaml");
  names = registry.SearchNames();
  EXPECT_EQ(names.back(), "app");
  Write("app", "remote-path: /bare\n");
  registry.AddConfigPath(dir_.string());
  // Reading "app" succeeds only because the forced type supplies the format that its name lacks.
  EXPECT_EQ(registry.ReadInConfig(), std::nullopt);
  EXPECT_EQ(registry.ConfigFileUsed(), (dir_ / "app").string());
}

TEST_F(RegistryTest, ConfigPathsAreNormalisedOnce) {
  Registry registry;
  registry.AddConfigPath("");
  // The doubled slash and the "." element are cleaned away, so this and the plain spelling below
  // become the same entry.
  registry.AddConfigPath(dir_.string() + "//./");
  registry.AddConfigPath(dir_.string());
  ASSERT_EQ(registry.ConfigPaths().size(), 1u);
  EXPECT_EQ(registry.ConfigPaths()[0], dir_.string());
}

TEST_F(RegistryTest, SetConfigNameForgetsTheChosenFile) {
  Registry registry;
  registry.SetConfigFile("/somewhere/settings.yaml");
  // An empty name returns before the path is cleared, so the chosen file survives; the real name
  // further down drops it.
  registry.SetConfigName("");
  EXPECT_EQ(registry.ConfigFileUsed(), "/somewhere/settings.yaml");
  registry.SetConfigName(".zelk");
  EXPECT_EQ(registry.ConfigFileUsed(), "");
}

// Covers a dot in a directory, a trailing dot, a leading dot and several dots. Letter case is
// kept, which is why "YAML" and "yaml" differ to the format check.
TEST(FileExtension, LastElementAfterLastDot) {
  EXPECT_EQ(FileExtension("/a.b/settings.json"), "json");
  EXPECT_EQ(FileExtension("/a.b/settings"), "");
  EXPECT_EQ(FileExtension("settings."), "");
  EXPECT_EQ(FileExtension("/home/u/.zelk"), "zelk");
  EXPECT_EQ(FileExtension("x.tar.YAML"), "YAML");
}

}  // namespace
}  // namespace config
