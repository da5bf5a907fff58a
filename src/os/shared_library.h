// A shared library opened at run time, kept loaded until the process ends.
#pragma once

#include <string>
#include <string_view>

namespace os {

class SharedLibrary {
 public:
  // Opens the library by its file name; check Loaded() and Error().
  explicit SharedLibrary(const char* file_name);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  // Why opening or the last lookup failed.
  const std::string& Error() const { return error_; }

  // Looks a function up by name and stores it in `fn`; false when it is missing.
  template <class Fn>
  bool Resolve(const char* name, Fn*& fn) {
    fn = reinterpret_cast<Fn*>(Lookup(name));
    return fn != nullptr;
  }

 private:
  void* Lookup(const char* name);

  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace os
