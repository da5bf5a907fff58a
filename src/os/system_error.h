// The system's words for an error number.
#pragma once

#include <string>

namespace os {

// How the text begins.
enum class ErrorTextCase {
  kAsGiven,    // as the C library gives it: "No such file or directory"
  kLowerFirst  // its first letter in lower case, unless it begins an acronym
               // ("no such file or directory"): for a text that follows a colon
};

// The system's text for `number` (an errno value).
std::string SystemErrorText(int number, ErrorTextCase letter_case = ErrorTextCase::kAsGiven);

}  // namespace os
