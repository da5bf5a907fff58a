/*
 * Fetches the generic category's message for an errno value and lowers its first letter on
 * request.
 */
#include "os/system_error.h"

#include <system_error>

namespace os {

std::string SystemErrorText(int number, ErrorTextCase letter_case) {
  std::string text = std::error_code(number, std::generic_category()).message();
  // A capital second letter marks an acronym: "RPC failed" would keep its "R".
  const bool acronym = text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z';
  if (letter_case == ErrorTextCase::kLowerFirst && !text.empty() && text[0] >= 'A' && text[0] <= 'Z' && !acronym) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

}  // namespace os
