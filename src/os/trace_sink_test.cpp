/*
 * Checks the text of a trace line against fixed elapsed times, then tries AppendToFile on real
 * files to see which it accepts. The fixture gives each test a fresh scratch directory, so file
 * names cannot clash between tests. Refusals are listed in tables and compared with the whole
 * error text, and the planted files are read back afterwards to show that nothing was written to
 * them.
 */
#include "os/trace_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "testing/scratch_dir.h"

namespace os {
namespace {

namespace fs = std::filesystem;

TEST(TraceLineTest, PrefixTimeAndEscapedFact) {
  using std::chrono::microseconds;
  EXPECT_EQ(TraceLine("t: ", microseconds(0), "a fact"), "t: +0.000ms a fact\n");
  EXPECT_EQ(TraceLine("t: ", microseconds(12'345'678), "x"), "t: +12345.678ms x\n");
  // The bell and the line feed inside the fact come out as escapes, so the one real line feed is
  // the last byte.
  EXPECT_EQ(TraceLine("", microseconds(5), "bell\a line\nend"), "+0.005ms bell\\x07 line\\x0aend\n");
}

class TraceFileTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return scratch_.Path(name); }
  static std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

  // Must stay ahead of `dir_`, which refers to a path inside it: members are initialised in the
  // order of declaration.
  testing_support::ScratchDir scratch_{"trace"};
  const fs::path& dir_ = scratch_.path();
};

TEST_F(TraceFileTest, CreatesPrivateFileAndAppends) {
  const std::string path = Path("trace.log");
  for (const char* fact : {"one", "two"}) {
    // The sink goes at the end of each turn, so the second turn opens a file that already exists
    // and must add to it, not truncate it.
    auto sink = TraceSink::AppendToFile(path.c_str(), "p: ");
    ASSERT_TRUE(sink.ok()) << sink.error();
    (*sink)->Line(fact);
  }
  const std::string content = Content(path);
  EXPECT_TRUE(content.starts_with("p: +")) << content;
  // Elapsed times vary, so the checks look at the text around them; this one spans the end of the
  // first line and the start of the second.
  EXPECT_NE(content.find("ms one\np: +"), std::string::npos) << content;
  EXPECT_TRUE(content.ends_with("ms two\n")) << content;
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The file-creation mask can only take bits away, so this holds whatever mask the test runs
  // under.
  EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST_F(TraceFileTest, RefusesWhatIsNotARegularFileWithoutBlocking) {
  // Nobody reads this FIFO, so a plain blocking open for writing would hang the test here.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {
      {Path("fifo"), "not a regular file"},
      {dir_.string(), "is a directory"},
      {"/dev/null", "not a regular file"},
      {Path("missing/trace.log"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    auto sink = TraceSink::AppendToFile(c.path.c_str(), "p: ");
    ASSERT_FALSE(sink.ok()) << c.path;
    EXPECT_EQ(sink.error(), "open " + c.path + ": " + c.reason);
  }
}

// What someone else may have planted at the path of a trace in a shared
// directory: each is refused and left as it was, and the run goes on.
TEST_F(TraceFileTest, RefusesFilesThatAreNotItsOwn) {
  const std::string own = scratch_.Write("own.log", "own\n");
  ASSERT_EQ(::chmod(own.c_str(), 0600), 0);
  fs::create_symlink(own, dir_ / "link");
  fs::create_symlink(Path("target"), dir_ / "dangling");
  // From here on own.log has two links itself, which is the property that "second-name" is refused
  // for.
  fs::create_hard_link(own, dir_ / "second-name");
  for (auto [name, mode] : {std::pair{"group-writable", 0620}, std::pair{"other-writable", 0602}}) {
    scratch_.Write(name, "");
    // chmod sets the exact mode, which the file-creation mask could have narrowed when the file
    // was made.
    ASSERT_EQ(::chmod(Path(name).c_str(), static_cast<mode_t>(mode)), 0);
  }
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {
      {"link", "is a symbolic link"},
      {"dangling", "is a symbolic link"},
      {"second-name", "has more than one link"},
      {"group-writable", "writable by group or others"},
      {"other-writable", "writable by group or others"},
  };
  for (const Case& c : cases) {
    const std::string path = Path(c.name);
    auto sink = TraceSink::AppendToFile(path.c_str(), "p: ");
    ASSERT_FALSE(sink.ok()) << c.name;
    EXPECT_EQ(sink.error(), "open " + path + ": " + c.reason);
  }
  EXPECT_EQ(Content(own), "own\n");
  // An open that followed the dangling link and was allowed to create would have made this file.
  EXPECT_FALSE(fs::exists(Path("target")));
  for (const char* name : {"group-writable", "other-writable"}) EXPECT_EQ(Content(Path(name)), "") << name;

  // Another user's file can be planted only by someone who may give it away.
  if (::geteuid() != 0) GTEST_SKIP() << "not root: no file of another user to plant";
  const std::string theirs = scratch_.Write("theirs", "");
  // With a private mode and a single link, the owner is the only thing left to refuse.
  ASSERT_EQ(::chmod(theirs.c_str(), 0600), 0);
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  auto sink = TraceSink::AppendToFile(theirs.c_str(), "p: ");
  ASSERT_FALSE(sink.ok());
  EXPECT_EQ(sink.error(), "open " + theirs + ": owned by another user");
  EXPECT_EQ(Content(theirs), "");
}

}  // namespace
}  // namespace os
