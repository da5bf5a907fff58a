#include "os/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "testing/scratch_dir.h"

namespace os {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return scratch_.Path(name); }
  void Write(const char* name, const std::string& content) const { scratch_.Write(name, content); }

  testing_support::ScratchDir scratch_{"os"};
  const fs::path& dir_ = scratch_.path();
};

TEST_F(RegularFileTest, ReadsWholeFilesWithinTheLimit) {
  Write("ten", "0123456789");
  fs::create_symlink("ten", dir_ / "link");
  const auto ten = ReadRegularFile(AT_FDCWD, Path("ten").c_str(), 10);
  ASSERT_TRUE(ten.ok());
  EXPECT_EQ(*ten, "0123456789");
  const auto link = ReadRegularFile(AT_FDCWD, Path("link").c_str(), 10);
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(*link, "0123456789");

  // Relative to an open directory.
  const int directory = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  const auto relative = ReadRegularFile(directory, "ten", 100);
  ASSERT_TRUE(relative.ok());
  EXPECT_EQ(*relative, "0123456789");
  ::close(directory);

  Write("empty", "");
  const auto empty = ReadRegularFile(AT_FDCWD, Path("empty").c_str(), 0);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, "");
}

TEST_F(RegularFileTest, RefusesWhatIsNotAWholeRegularFileWithinTheLimit) {
  Write("ten", "0123456789");
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);  // opening it for reading would block
  fs::create_directories(dir_ / "sub");
  struct Case {
    std::string path;
    std::size_t limit;
    const char* step;
    std::string reason;
  };
  const Case cases[] = {
      {Path("missing"), 100, "stat", std::strerror(ENOENT)},
      {Path("sub"), 100, "read", "is a directory"},
      {Path("fifo"), 100, "read", "not a regular file"},
      {"/dev/zero", 100, "read", "not a regular file"},
      {Path("ten"), 9, "read", "file too large"},
  };
  for (const Case& test : cases) {
    const auto read = ReadRegularFile(AT_FDCWD, test.path.c_str(), test.limit);
    ASSERT_FALSE(read.ok()) << test.path;
    EXPECT_EQ(read.error().step, test.step) << test.path;
    EXPECT_EQ(read.error().reason, test.reason) << test.path;
  }
}

}  // namespace
}  // namespace os
