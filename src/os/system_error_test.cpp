/*
 * Pins the wording of a few errno messages, which holds for a C library that gives these English
 * texts.
 */
#include "os/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace os {
namespace {

TEST(SystemErrorText, GivesTheSystemsWordsAsGivenOrStartingInLowerCase) {
  EXPECT_EQ(SystemErrorText(ENOENT), std::strerror(ENOENT));
  EXPECT_EQ(SystemErrorText(ENOENT, ErrorTextCase::kLowerFirst), "no such file or directory");
  EXPECT_EQ(SystemErrorText(EISDIR, ErrorTextCase::kLowerFirst), "is a directory");
  // The second letter, "n", is lower case, so "I" does not count as the start of an acronym.
  EXPECT_EQ(SystemErrorText(EIO, ErrorTextCase::kLowerFirst), "input/output error");
  EXPECT_EQ(SystemErrorText(EIO), "Input/output error");
}

}  // namespace
}  // namespace os
