#include "helpers/log.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "text/controls.h"
#include "os/exit.h"
#include "os/write.h"

namespace helpers {

std::string FatalLine(long long when, std::string_view message, bool lineForm) {
  const auto seconds = static_cast<std::time_t>(when);
  std::tm local{};
  tzset();
  char header[64] = "";
  if (localtime_r(&seconds, &local) != nullptr) {
    std::snprintf(header, sizeof header, "%04d/%02d/%02d %02d:%02d:%02d ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  }
  // A closing line feed keeps its meaning (the plain form ends the line with
  // it, the line form adds an empty line); control characters anywhere else
  // may come from outside and are shown, not obeyed.
  const bool ended = message.ends_with('\n');
  if (ended) message.remove_suffix(1);
  std::string line = header;
  line += text::EscapeControls(message);
  if (ended) line += '\n';
  if (lineForm || !ended) line += '\n';
  return line;
}

namespace {

[[noreturn]] void Die(std::string_view message, bool lineForm) {
  const std::string line = FatalLine(static_cast<long long>(std::time(nullptr)), message, lineForm);
  (void)os::WriteAll(STDERR_FILENO, line);
  os::Exit(1);
}

}  // namespace

void Fatal(std::string_view message) { Die(message, false); }

void Fatalln(std::string_view message) { Die(message, true); }

}  // namespace helpers
