// The environment, read through one seam: code that reads a variable takes
// an EnvLookup, so that a test can hand it an environment of its own
// (testing/fake_environment.h) instead of changing the process's.
//
// Contract: a lookup gives the variable's value, or nullptr when it is unset.
// The value stays valid until that environment changes (for the process's,
// a setenv or putenv; for another, as it says).
#pragma once

#include <functional>

namespace os {

// Reads one environment variable; nullptr when unset.
using EnvLookup = std::function<const char*(const char*)>;

// The process environment.
EnvLookup ProcessEnvironment();

}  // namespace os
