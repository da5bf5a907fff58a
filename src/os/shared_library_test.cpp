#include "os/shared_library.h"

#include <gtest/gtest.h>

#include <string>

namespace os {
namespace {

TEST(SharedLibrary, NamesTheLibraryThatCannotBeLoaded) {
  const char* (*version)() = nullptr;
  const base::Result<SharedLibrary> missing = SharedLibrary::Load("libzelk-absent.so.0", {{"zlibVersion", version}});
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().starts_with("cannot load libzelk-absent.so.0: ")) << missing.error();
  EXPECT_EQ(version, nullptr);
  // The loader's words stay, beside the package to install.
  const base::Result<SharedLibrary> packaged =
      SharedLibrary::Load("libzelk-absent.so.0", {{"zlibVersion", version}}, "libzelk0");
  ASSERT_FALSE(packaged.ok());
  EXPECT_EQ(packaged.error(), "cannot load libzelk-absent.so.0 (Debian package libzelk0): " +
                                  missing.error().substr(std::string("cannot load libzelk-absent.so.0: ").size()));
}

TEST(SharedLibrary, ResolvesFunctionsInOrderAndNamesTheFirstMissing) {
  const char* (*version)() = nullptr;
  const base::Result<SharedLibrary> zlib = SharedLibrary::Load("libz.so.1", {{"zlibVersion", version}});
  ASSERT_TRUE(zlib.ok()) << zlib.error();
  ASSERT_NE(version, nullptr);
  EXPECT_NE(std::string(version()), "");

  const char* (*again)() = nullptr;
  int (*absent)() = nullptr;
  int (*later)() = nullptr;
  const base::Result<SharedLibrary> partial =
      SharedLibrary::Load("libz.so.1", {{"zlibVersion", again}, {"zelk_absent", absent}, {"zelk_later", later}});
  ASSERT_FALSE(partial.ok());
  EXPECT_EQ(partial.error(), "libz.so.1: missing symbol zelk_absent");
  EXPECT_EQ(again, version);
  EXPECT_EQ(absent, nullptr);
  EXPECT_EQ(later, nullptr);
}

}  // namespace
}  // namespace os
