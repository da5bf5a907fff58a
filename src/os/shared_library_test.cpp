/*
 * Checks library loading with a name that cannot be found and with zlib, so libz.so.1 must be
 * installed where these tests run.
 */
#include "os/shared_library.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace os {
namespace {

TEST(SharedLibrary, NamesTheLibraryThatCannotBeLoaded) {
  const base::Result<SharedLibrary> missing = SharedLibrary::Open("libzelk-absent.so.0");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().starts_with("cannot load libzelk-absent.so.0: ")) << missing.error();
}

TEST(SharedLibrary, ResolvesFunctionsInOrderAndNamesTheFirstMissing) {
  const base::Result<SharedLibrary> zlib = SharedLibrary::Open("libz.so.1");
  ASSERT_TRUE(zlib.ok()) << zlib.error();
  const char* (*version)() = nullptr;
  EXPECT_EQ(zlib->Resolve({{"zlibVersion", version}}), std::nullopt);
  ASSERT_NE(version, nullptr);
  EXPECT_NE(std::string(version()), "");

  // Resolve stops at zelk_absent, so the error names it although zelk_later is missing too, and
  // the slot of the failed lookup keeps its null.
  int (*absent)() = nullptr;
  int (*later)() = nullptr;
  EXPECT_EQ(zlib->Resolve({{"zelk_absent", absent}, {"zelk_later", later}}), "missing symbol zelk_absent");
  EXPECT_EQ(absent, nullptr);
}

}  // namespace
}  // namespace os
