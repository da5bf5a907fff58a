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

// The one agent record. OS and architecture are fixed tokens, not read from the host.
inline constexpr Agent UserAgent{"ZELK-CLI", "0.1.1", "linux", "arm"};

// "Name/Version OS/Architecture", formed once at start-up by FormUserAgentHttpHeader.
extern std::string UserAgentHttpHeader;

// Forms UserAgentHttpHeader from UserAgent; the first start-up step.
void FormUserAgentHttpHeader();

}  // namespace models
