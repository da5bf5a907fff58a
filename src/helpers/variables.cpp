#include "helpers/variables.h"

#include <unistd.h>

#include <string>

#include "os/write.h"
#include "text/ascii.h"
#include "text/controls.h"
#include "text/quote.h"

namespace helpers {

Switch ReadSwitch(std::string_view value) {
  if (value.empty() || value == "0" || text::EqualsIgnoringAsciiCase(value, "false")) return Switch::kOff;
  if (value == "1" || text::EqualsIgnoringAsciiCase(value, "true")) return Switch::kOn;
  return Switch::kOther;
}

void ReportIgnored(std::string_view prefix, std::string_view name, std::string_view value, std::string_view why) {
  std::string line(prefix);
  line.append("ignoring ").append(name).append("=").append(text::Quote(value)).append(": ").append(why);
  (void)os::WriteAll(STDERR_FILENO, text::EscapeControls(line) + "\n");
}

}  // namespace helpers
