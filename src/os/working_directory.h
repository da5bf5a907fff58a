// The working directory of the process.
#pragma once

#include <string>

namespace os {

// The working directory's absolute path; empty when it cannot be told.
std::string WorkingDirectory();

}  // namespace os
