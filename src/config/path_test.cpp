/*
 * Checks each step of path normalisation alone, then all of them together, with variables taken
 * from a fake environment so that the real one has no influence.
 */
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "config/path.h"
#include "testing/fake_environment.h"

namespace config {
namespace {

TEST(CleanPath, Lexical) {
  // In "a/../.." the first ".." removes "a"; the second finds nothing to remove and stays, as the
  // path is relative.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/user", "/home/user"},
      {"/home//user/", "/home/user"},
      {"/home/./user/.", "/home/user"},
      {"/home/x/../user", "/home/user"},
      {"/../..", "/"},
      {"/", "/"},
      {"a/../..", ".."},
      {"", "."},
      {"a/./b//c/..", "a/b"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CleanPath(in), out) << in;
}

TEST(ExpandEnv, Variables) {
  const testing_support::FakeEnvironment env{{"ZELK_PATH_TEST", "/srv/x"}};
  // The unset variable leaves "/a//b": expansion does not collapse slashes.
  const std::pair<const char*, const char*> cases[] = {
      {"$ZELK_PATH_TEST/a", "/srv/x/a"},
      {"${ZELK_PATH_TEST}b", "/srv/xb"},
      {"/a/$ZELK_PATH_UNSET/b", "/a//b"},
      {"/a/$", "/a/$"},
      {"/a/$-b", "/a/$-b"},
      {"/a/${open", "/a/${open"},
      {"/a/${}", "/a/${}"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ExpandEnv(in, env.Lookup()), out) << in;
}

TEST(NormalizeDirectory, AbsoluteAndClean) {
  const testing_support::FakeEnvironment env{{"ZELK_PATH_TEST", "/srv/x"}};
  EXPECT_EQ(NormalizeDirectory("$ZELK_PATH_TEST//y/../z/", env.Lookup()), "/srv/x/z");
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // A relative path depends on where the test runs, so the expected text is built from getcwd.
  EXPECT_EQ(NormalizeDirectory("sub/./dir", env.Lookup()), CleanPath(std::string(cwd) + "/sub/dir"));
}

}  // namespace
}  // namespace config
