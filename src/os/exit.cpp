#include "os/exit.h"

#include <unistd.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define ZELK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELK_ADDRESS_SANITIZER 1
#endif
#endif

namespace os {

void Exit(int status) {
#ifdef ZELK_ADDRESS_SANITIZER
  std::exit(status);
#else
  _exit(status);
#endif
}

}  // namespace os
