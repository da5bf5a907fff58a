// Directory listings, what a path names, the working directory and terminals.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "os/descriptor.h"
#include "os/directory.h"
#include "os/path_kind.h"
#include "os/regular_file.h"
#include "os/terminal.h"
#include "os/working_directory.h"
#include "testing/scratch_dir.h"

namespace os {
namespace {

class FileSystemTest : public ::testing::Test {
 protected:
  testing_support::ScratchDir scratch_{"os"};
};

TEST_F(FileSystemTest, ListsEveryEntryButDotAndDotDot) {
  scratch_.Write("a.pem", "a");
  scratch_.Write("b", "b");
  std::filesystem::create_directory(scratch_.path() / "sub");
  std::optional<Directory> listing = Directory::Open(scratch_.path().c_str());
  ASSERT_TRUE(listing);
  std::set<std::string> names;
  while (const char* name = listing->Next()) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"a.pem", "b", "sub"}));
  EXPECT_EQ(listing->Next(), nullptr);
  // Entries open relative to the listing.
  base::Result<std::string, FileError> read = ReadRegularFile(listing->descriptor(), "a.pem", 10);
  ASSERT_TRUE(read.ok()) << read.error().reason;
  EXPECT_EQ(*read, "a");
}

TEST_F(FileSystemTest, OpensOnlyADirectory) {
  EXPECT_FALSE(Directory::Open(scratch_.Path("missing").c_str()));
  EXPECT_FALSE(Directory::Open(scratch_.Write("file", "x").c_str()));
  std::filesystem::create_directory(scratch_.path() / "empty");
  std::optional<Directory> empty = Directory::Open(scratch_.Path("empty").c_str());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Next(), nullptr);
}

TEST_F(FileSystemTest, KindOfPathFollowsLinks) {
  const std::string file = scratch_.Write("file", "x");
  std::filesystem::create_directory(scratch_.path() / "dir");
  ASSERT_EQ(::mkfifo(scratch_.Path("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(file, scratch_.path() / "to-file");
  std::filesystem::create_symlink(scratch_.path() / "dir", scratch_.path() / "to-dir");
  std::filesystem::create_symlink(scratch_.path() / "missing", scratch_.path() / "dangling");
  const struct {
    const char* name;
    PathKind kind;
  } cases[] = {
      {"file", PathKind::kRegularFile},    {"dir", PathKind::kDirectory},    {"fifo", PathKind::kOther},
      {"to-file", PathKind::kRegularFile}, {"to-dir", PathKind::kDirectory}, {"dangling", PathKind::kNone},
      {"missing", PathKind::kNone},        {"file/below", PathKind::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOfPath(scratch_.Path(c.name).c_str()), c.kind) << c.name;
}

TEST_F(FileSystemTest, SameRegularFileThroughALinkOnly) {
  const std::string file = scratch_.Write("file", "x");
  const std::string twin = scratch_.Write("twin", "x");
  std::filesystem::create_symlink(file, scratch_.path() / "link");
  const std::string dir = scratch_.path().string();
  EXPECT_TRUE(SameRegularFile(file.c_str(), scratch_.Path("link").c_str()));
  EXPECT_TRUE(SameRegularFile(file.c_str(), file.c_str()));
  EXPECT_FALSE(SameRegularFile(file.c_str(), twin.c_str()));  // same content, another file
  EXPECT_FALSE(SameRegularFile(dir.c_str(), dir.c_str()));    // not a regular file
  EXPECT_FALSE(SameRegularFile(file.c_str(), scratch_.Path("missing").c_str()));
}

TEST_F(FileSystemTest, WorkingDirectoryIsAbsolute) {
  const std::string here = WorkingDirectory();
  ASSERT_FALSE(here.empty());
  EXPECT_EQ(std::filesystem::path(here), std::filesystem::current_path());
}

TEST(Terminal, TellsATerminalAndItsWidth) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const Descriptor read_end(pipe_ends[0]), write_end(pipe_ends[1]);
  EXPECT_FALSE(IsTerminal(write_end.get()));
  EXPECT_EQ(TerminalColumns(write_end.get()), 0u);
  EXPECT_FALSE(IsTerminal(-1));

  const Descriptor master(::posix_openpt(O_RDWR | O_NOCTTY));
  ASSERT_GE(master.get(), 0);
  ASSERT_EQ(::grantpt(master.get()), 0);
  ASSERT_EQ(::unlockpt(master.get()), 0);
  const Descriptor terminal(::open(::ptsname(master.get()), O_RDWR | O_NOCTTY));
  ASSERT_GE(terminal.get(), 0);
  winsize size{};
  size.ws_col = 77;
  size.ws_row = 20;
  ASSERT_EQ(::ioctl(terminal.get(), TIOCSWINSZ, &size), 0);
  EXPECT_TRUE(IsTerminal(terminal.get()));
  EXPECT_EQ(TerminalColumns(terminal.get()), 77u);
}

}  // namespace
}  // namespace os
