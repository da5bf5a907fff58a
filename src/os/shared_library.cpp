#include "os/shared_library.h"

#include <dlfcn.h>

namespace os {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// RTLD_NODELETE: libraries such as TLS stacks must not be unmapped at exit.
// RTLD_DEEPBIND: the library's symbols are looked up in its own dependencies
// first, which spares searching this program's C++ runtime for each of them;
// the sanitizer runtime cannot work with it.
constexpr int kOpenFlags = RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE | (kSanitized ? 0 : RTLD_DEEPBIND);

}  // namespace

SharedLibrary::SharedLibrary(const char* file_name) {
  handle_ = dlopen(file_name, kOpenFlags);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = std::string("cannot load ") + file_name + ": " + (why ? why : "unknown error");
  }
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* SharedLibrary::Lookup(const char* name) {
  if (handle_ == nullptr) return nullptr;
  dlerror();
  void* symbol = dlsym(handle_, name);
  if (symbol == nullptr) error_ = std::string("missing symbol ") + name;
  return symbol;
}

}  // namespace os
