#include "net/shared_library.h"

#include <dlfcn.h>

namespace net {

SharedLibrary::SharedLibrary(const char* fileName) {
  // RTLD_NODELETE: libraries such as TLS stacks must not be unmapped at exit.
  handle_ = dlopen(fileName, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = std::string("cannot load ") + fileName + ": " + (why ? why : "unknown error");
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

}  // namespace net
