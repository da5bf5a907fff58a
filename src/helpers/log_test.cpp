#include "helpers/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace helpers {
namespace {

// Runs the test body under a fixed time zone, restoring the old one after.
class FatalLineTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) old_tz_ = tz;
    had_tz_ = std::getenv("TZ") != nullptr;
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", old_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void UseZone(const char* tz) { setenv("TZ", tz, 1); }

 private:
  std::string old_tz_;
  bool had_tz_ = false;
};

constexpr long long k20260307T090503Z = 1772874303;

TEST_F(FatalLineTest, HeaderIsLocalDateAndTime) {
  UseZone("UTC0");
  EXPECT_EQ(FatalLine(k20260307T090503Z, "request failed", false), "2026/03/07 09:05:03 request failed\n");
  // Two hours east of UTC the same moment reads 11:05:03.
  UseZone("XXX-2");
  EXPECT_EQ(FatalLine(k20260307T090503Z, "request failed", false), "2026/03/07 11:05:03 request failed\n");
  // Ten hours west it is still the day before.
  UseZone("YYY10");
  EXPECT_EQ(FatalLine(k20260307T090503Z, "x", false), "2026/03/06 23:05:03 x\n");
}

TEST_F(FatalLineTest, FormsEndTheLineDifferentlyAndEscapeControls) {
  UseZone("UTC0");
  const struct {
    std::string_view message;
    bool line_form;
    std::string_view line;
  } cases[] = {
      {"done", false, "2026/03/07 09:05:03 done\n"},
      {"done\n", false, "2026/03/07 09:05:03 done\n"},
      {"done", true, "2026/03/07 09:05:03 done\n"},
      {"done\n", true, "2026/03/07 09:05:03 done\n\n"},
      {"", false, "2026/03/07 09:05:03 \n"},
      {"", true, "2026/03/07 09:05:03 \n"},
      // Control characters from outside are shown, not obeyed.
      {"open ./\x1b[2Jx.bin: denied", true, "2026/03/07 09:05:03 open ./\\x1b[2Jx.bin: denied\n"},
      {"two\nlines", false, "2026/03/07 09:05:03 two\\x0alines\n"},
      {"two\nlines\n", true, "2026/03/07 09:05:03 two\\x0alines\n\n"},
      {"csi \xc2\x9b"
       "31m, not \xc2\xa0",
       true, "2026/03/07 09:05:03 csi \\u009b31m, not \xc2\xa0\n"},
      {"C:\\x\\ \r", false, "2026/03/07 09:05:03 C:\\\\x\\ \\x0d\n"},
      {"C:\\x\\ stays", false, "2026/03/07 09:05:03 C:\\x\\ stays\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.message)) + (c.line_form ? " line" : " plain"));
    EXPECT_EQ(FatalLine(k20260307T090503Z, c.message, c.line_form), c.line);
  }
}

TEST(FatalDeathTest, WritesOneLineAndExitsWithStatusOne) {
  constexpr const char* kLine = "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} request failed\n$";
  EXPECT_EXIT(Fatal("request failed"), testing::ExitedWithCode(1), kLine);
  EXPECT_EXIT(Fatal("request failed\n"), testing::ExitedWithCode(1), kLine);
  EXPECT_EXIT(Fatalln("request failed"), testing::ExitedWithCode(1), kLine);
  EXPECT_EXIT(Fatalln("request failed\n"), testing::ExitedWithCode(1), "^[0-9/]{10} [0-9:]{8} request failed\n\n$");
}

TEST(FatalDeathTest, ExitsWithStatusOneEvenWhenStandardErrorIsClosed) {
  EXPECT_EXIT(
      {
        close(STDERR_FILENO);
        Fatal("nobody reads this");
      },
      testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace helpers
