#include "os/shared_library.h"

#include <yaml.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace os {
namespace {

TEST(SharedLibrary, NamesTheLibraryThatCannotBeLoaded) {
  const char* (*version)() = nullptr;
  const base::Result<SharedLibrary> missing = SharedLibrary::Load("libzelk-absent.so.0", {{"zlibVersion", version}});
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().starts_with("cannot load libzelk-absent.so.0: ")) << missing.error();
  // A failed load leaves the output as it was.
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
  // Outputs are filled in list order: `again` has its address although the load failed, while the
  // missing symbol and the one after it stay null. zelk_later does not reach the message, which
  // names the first missing symbol alone.
  ASSERT_FALSE(partial.ok());
  EXPECT_EQ(partial.error(), "libz.so.1: missing symbol zelk_absent");
  EXPECT_EQ(again, version);
  EXPECT_EQ(absent, nullptr);
  EXPECT_EQ(later, nullptr);
}

int mallocs = 0;
void* (*realMalloc)(size_t) = nullptr;
void (*realFree)(void*) = nullptr;

// Takes malloc's signature because the library calls it in malloc's place. It goes on through
// `realMalloc`, so that pointer must be filled before the library allocates.
void* CountingMalloc(size_t size) {
  ++mallocs;
  return realMalloc(size);
}

void PassingFree(void* block) { realFree(block); }

TEST(SharedLibrary, RedirectsTheLibrarysOwnCallsToItsImportsAndRestoresThem) {
  // libyaml is bound at load (-z now) and allocates through its imports of malloc and free.
  decltype(&yaml_parser_initialize) initialize = nullptr;
  decltype(&yaml_parser_delete) release = nullptr;
  const base::Result<SharedLibrary> yaml =
      SharedLibrary::Load("libyaml-0.so.2", {{"yaml_parser_initialize", initialize}, {"yaml_parser_delete", release}});
  ASSERT_TRUE(yaml.ok()) << yaml.error();

  // Each entry holds the import's name, its replacement and the output for the function that was
  // there before.
  ASSERT_EQ(yaml->RedirectImports({{"malloc", &CountingMalloc, realMalloc}, {"free", &PassingFree, realFree}}),
            std::nullopt);
  ASSERT_NE(realMalloc, nullptr);
  ASSERT_NE(realFree, nullptr);
  yaml_parser_t parser;
  ASSERT_EQ(initialize(&parser), 1);
  release(&parser);
  // Setting up a parser allocates its buffers, so a count still at zero would mean the library
  // kept calling malloc directly.
  EXPECT_GT(mallocs, 0);

  void* (*counting)(size_t) = nullptr;
  void (*passing)(void*) = nullptr;
  ASSERT_EQ(yaml->RedirectImports({{"malloc", realMalloc, counting}, {"free", realFree, passing}}), std::nullopt);
  EXPECT_EQ(counting, &CountingMalloc);
  EXPECT_EQ(passing, &PassingFree);
  // The same cycle that raised the count above must now leave it alone.
  const int counted = mallocs;
  ASSERT_EQ(initialize(&parser), 1);
  release(&parser);
  EXPECT_EQ(mallocs, counted);
}

TEST(SharedLibrary, RedirectsNothingUnlessItCanRedirectEverything) {
  decltype(&yaml_parser_initialize) initialize = nullptr;
  decltype(&yaml_parser_delete) release = nullptr;
  const base::Result<SharedLibrary> yaml =
      SharedLibrary::Load("libyaml-0.so.2", {{"yaml_parser_initialize", initialize}, {"yaml_parser_delete", release}});
  ASSERT_TRUE(yaml.ok()) << yaml.error();
  void* (*previous)(size_t) = nullptr;
  void* (*absent)(size_t) = nullptr;
  // malloc could be redirected and comes first, yet `previous` stays null and the count below does
  // not move: one missing name leaves the whole list undone.
  EXPECT_EQ(yaml->RedirectImports({{"malloc", &CountingMalloc, previous}, {"zelk_absent", &CountingMalloc, absent}}),
            "no import zelk_absent");
  // A function the library defines itself is no import of it.
  EXPECT_EQ(yaml->RedirectImports({{"yaml_parser_initialize", &CountingMalloc, absent}}),
            "no import yaml_parser_initialize");
  EXPECT_EQ(previous, nullptr);
  const int counted = mallocs;
  yaml_parser_t parser;
  ASSERT_EQ(initialize(&parser), 1);
  release(&parser);
  EXPECT_EQ(mallocs, counted);

  // zlib is bound lazily: its slots still lead to the dynamic linker.
  const char* (*version)() = nullptr;
  const base::Result<SharedLibrary> zlib = SharedLibrary::Load("libz.so.1", {{"zlibVersion", version}});
  ASSERT_TRUE(zlib.ok()) << zlib.error();
  EXPECT_EQ(zlib->RedirectImports({{"malloc", &CountingMalloc, previous}}), "import malloc not bound at load");
  EXPECT_EQ(previous, nullptr);
}

}  // namespace
}  // namespace os
