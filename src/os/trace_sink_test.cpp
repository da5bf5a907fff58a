/*
 * Checks the form of a trace line with fixed durations, then the file sink on real paths. A real
 * sink's times vary, so the file test matches only the text around them. The fixture gives each
 * test its own scratch directory.
 */
#include "os/trace_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/scratch_dir.h"

namespace os {
namespace {

namespace fs = std::filesystem;

TEST(TraceLineTest, PrefixTimeAndEscapedFact) {
  using std::chrono::microseconds;
  EXPECT_EQ(TraceLine("t: ", microseconds(0), "a fact"), "t: +0.000ms a fact\n");
  EXPECT_EQ(TraceLine("t: ", microseconds(12'345'678), "x"), "t: +12345.678ms x\n");
  // Five microseconds show the zero padding, and the escaped line feed shows that a fact cannot
  // break its line in two.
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

  testing_support::ScratchDir scratch_{"trace"};
  // This refers into scratch_, which must therefore be declared, and so constructed, first.
  const fs::path& dir_ = scratch_.path();
};

TEST_F(TraceFileTest, CreatesPrivateFileAndAppends) {
  const std::string path = Path("trace.log");
  for (const char* fact : {"one", "two"}) {
    // Each pass makes a new sink and destroys it at the end, so the second one has to append to
    // what the first left behind.
    auto sink = TraceSink::AppendToFile(path.c_str(), "p: ");
    ASSERT_TRUE(sink.ok()) << sink.error();
    (*sink)->Line(fact);
  }
  const std::string content = Content(path);
  EXPECT_TRUE(content.starts_with("p: +")) << content;
  // The second prefix directly follows the first line's line feed: nothing was cut off or put in
  // between.
  EXPECT_NE(content.find("ms one\np: +"), std::string::npos) << content;
  EXPECT_TRUE(content.ends_with("ms two\n")) << content;
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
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

}  // namespace
}  // namespace os
