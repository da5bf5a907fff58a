#include "os/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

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

TEST_F(RegularFileTest, OpensRegularFilesForWritingByTruncatingOrAppending) {
  Write("old", "0123456789");
  for (const auto& [mode, expected] :
       {std::pair{WriteMode::kTruncate, "new"}, std::pair{WriteMode::kAppend, "0123456789new"}}) {
    Write("old", "0123456789");
    auto opened = OpenRegularFileForWriting(Path("old").c_str(), mode, 0600);
    ASSERT_TRUE(opened.ok()) << opened.error().reason;
    EXPECT_EQ(::fcntl(opened->get(), F_GETFL) & O_NONBLOCK, 0);  // blocks again
    ASSERT_EQ(::write(opened->get(), "new", 3), 3);
    opened->Reset(-1);
    EXPECT_EQ(*ReadRegularFile(AT_FDCWD, Path("old").c_str(), 100), expected);
  }
  auto created = OpenRegularFileForWriting(Path("created").c_str(), WriteMode::kTruncate, 0600);
  ASSERT_TRUE(created.ok()) << created.error().reason;
  struct stat info {};
  ASSERT_EQ(::stat(Path("created").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST_F(RegularFileTest, RefusesToWriteWhatIsNotARegularFileWithoutBlocking) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);  // opening it for writing would block
  fs::create_directories(dir_ / "sub");
  struct Case {
    std::string path;
    std::string reason;
    int number;
  };
  const Case cases[] = {
      {Path("fifo"), "not a regular file", 0},
      {"/dev/null", "not a regular file", 0},
      {Path("sub"), "is a directory", EISDIR},
      {Path("missing/file"), std::strerror(ENOENT), ENOENT},
  };
  for (const Case& test : cases) {
    const auto opened = OpenRegularFileForWriting(test.path.c_str(), WriteMode::kTruncate, 0600);
    ASSERT_FALSE(opened.ok()) << test.path;
    EXPECT_EQ(opened.error().step, "open") << test.path;
    EXPECT_EQ(opened.error().reason, test.reason) << test.path;
    EXPECT_EQ(opened.error().number, test.number) << test.path;
  }
}

}  // namespace
}  // namespace os
