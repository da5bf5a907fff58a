// The client's identity towards the service.
#pragma once

#include <string>
#include <string_view>

namespace models {

struct Agent {
  std::string_view Name;
  std::string_view Version;
  std::string_view OS;
  std::string_view Architecture;
};

#ifndef ZELK_VERSION
#error "ZELK_VERSION must give the client's version (the project version)"
#endif

// The one agent record. The version is the project's; OS and architecture are fixed
// tokens, not read from the host.
inline constexpr Agent UserAgent{"ZELK-CLI", ZELK_VERSION, "linux", "arm"};

// "Name/Version OS/Architecture", formed once at start-up by FormUserAgentHttpHeader.
extern std::string UserAgentHttpHeader;

// Forms UserAgentHttpHeader from UserAgent; the first start-up step.
void FormUserAgentHttpHeader();

}  // namespace models
