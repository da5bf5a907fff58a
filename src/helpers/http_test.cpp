#include "helpers/http.h"

#include <gtest/gtest.h>

namespace helpers {
namespace {

TEST(AnnouncedName, TakesTheLeftmostMatchOfTheDispositionPattern) {
  struct Case {
    const char* disposition;
    const char* field;
    const char* expected;
  } cases[] = {
      {"attachment; filename=\"data.zip\"", "", "data.zip"},
      {"attachment; filename=data.zip", "", "data.zip"},
      {"attachment; filename=data.zip; size=10", "", "data.zip; size=10"},
      {"attachment; filename=\"data.zip\"; size=10", "", "data.zip"},
      {"attachment; filename=\"a b.zip", "", "a b.zip"},
      {"attachment; FILENAME=data.zip", "from-field.zip", "from-field.zip"},
      {"attachment; FILENAME=data.zip", "", ""},
      {"attachment; filename=\"\"", "", ""},
      {"attachment; filename=\"\"; filename=later.zip", "", "later.zip"},
      {"attachment; filename*=UTF-8''x.zip", "", ""},
      {"attachment; filename*=UTF-8''x.zip", "f.zip", "f.zip"},
      {"attachment; myfilename=inner.zip", "", "inner.zip"},
      {"attachment; filename=", "", ""},
      {"attachment; filename=x", "", "x"},
      {"attachment; filename=\"x\"", "", "x"},
      {"attachment; filename=x\"", "", "x"},
      {"attachment; filename=\"", "f.zip", "f.zip"},
      {"attachment; filename=\"\"x.zip", "f.zip", "f.zip"},
      {"attachment; filename==x", "", "=x"},
      {"attachment; filenam=x", "", ""},
      {"filename=x.zip", "", "x.zip"},
      {"", "only-field.bin", "only-field.bin"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnnouncedName(c.disposition, c.field), c.expected) << c.disposition << " | " << c.field;
  }
}

TEST(SavedName, KeepsOnlyTheLastSegment) {
  struct Case {
    const char* announced;
    const char* expected;
  } cases[] = {
      {"data.zip", "data.zip"},
      {"../../x.zip", "x.zip"},
      {"/etc/x.zip", "x.zip"},
      {"dir/", "default-filename"},
      {"", "default-filename"},
      {".", "default-filename"},
      {"..", "default-filename"},
      {"a/..", "default-filename"},
      {"...", "..."},
      {"a\\b.zip", "a\\b.zip"},
      {"a/b", "b"},
      {"/", "default-filename"},
      {"a/.", "default-filename"},
      {"a/...", "..."},
      {".a", ".a"},
      {"..a", "..a"},
      {"a/.b", ".b"},
  };
  for (const Case& c : cases) EXPECT_EQ(SavedName(c.announced), c.expected) << c.announced;
}

TEST(ServiceBaseAddress, IsAnHttpsOriginWithTheSearchPath) {
  std::string base = ServiceBaseAddress();
  EXPECT_TRUE(base.starts_with("https://")) << base;
  EXPECT_TRUE(base.ends_with("/leet/search")) << base;
}

TEST(RemotePathAddress, ChoosesTheEndpointBySlashCount) {
  std::string base = ServiceBaseAddress();
  struct Case {
    const char* path;
    std::optional<std::string> expected;
  } cases[] = {
      {"/242855/1", base + "/entries/242855/1"},
      {"/242855/1/0", base + "/entry/242855/1/0"},
      {"/242855/1/", base + "/entry/242855/1/"},
      {"/242855", base},
      {"/2/1/0/7", base},
      {"//", base + "/entries//"},
      {"/a b/%zz", base + "/entries/a b/%zz"},
      {"242855/1", std::nullopt},
      {"", std::nullopt},
      {" /1/2", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RemotePathAddress(c.path, "/entries", "/entry"), c.expected) << c.path;
  EXPECT_EQ(RemotePathAddress("/1/2/3", "/meta", ""), base);
}

TEST(MakeGetRequest, ReportsAnUnparsableAddressAsSetupFailure) {
  base::Result<mem::GrowingBlock> result = MakeGetRequest("https://svc.invalid/leet/search/meta/%zz/1");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            "request failed (setup): parse \"https://svc.invalid/leet/search/meta/%zz/1\": "
            "invalid URL escape \"%zz\"");
  base::Result<std::string, SaveFailure> saved = MakeGetRequestAndSaveBinary("https://svc.invalid/a\x7f", "/tmp");
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().message,
            "request failed (setup): parse \"https://svc.invalid/a\\x7f\": "
            "invalid control character in URL");
  EXPECT_EQ(saved.error().path, "");
}

}  // namespace
}  // namespace helpers
