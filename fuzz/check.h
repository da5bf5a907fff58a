// Ends a fuzz run as a finding when a property of the code under test fails.
#pragma once

#include <cstdlib>

inline void Check(bool condition) {
  if (!condition) std::abort();
}
