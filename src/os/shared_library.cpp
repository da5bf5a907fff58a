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

base::Result<SharedLibrary> SharedLibrary::Load(const char* file_name, std::initializer_list<Symbol> functions,
                                                std::string_view package) {
  void* handle = dlopen(file_name, kOpenFlags);
  if (handle == nullptr) {
    const char* why = dlerror();
    std::string error = std::string("cannot load ") + file_name;
    if (!package.empty()) error.append(" (Debian package ").append(package).append(")");
    return base::Fail(error + ": " + (why ? why : "unknown error"));
  }
  SharedLibrary library(handle);
  if (const char* missing = library.FirstMissing(functions)) {
    return base::Fail(std::string(file_name) + ": missing symbol " + missing);
  }
  return library;
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

const char* SharedLibrary::FirstMissing(std::initializer_list<Symbol> functions) const {
  for (const Symbol& function : functions) {
    dlerror();
    void* found = dlsym(handle_, function.name_);
    if (found == nullptr) return function.name_;
    function.store_(function.slot_, found);
  }
  return nullptr;
}

}  // namespace os
