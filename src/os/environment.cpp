#include "os/environment.h"

#include <cstdlib>

namespace os {

EnvLookup ProcessEnvironment() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

}  // namespace os
