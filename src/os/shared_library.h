// A shared library opened at run time, kept loaded until the process ends.
#pragma once

#include <initializer_list>
#include <string>

#include "base/result.h"

namespace os {

// A function to look up in a library: its name and the pointer that receives it.
class Symbol {
 public:
  template <class Fn>
  Symbol(const char* name, Fn*& slot) noexcept : name_(name), slot_(&slot), store_(&Store<Fn>) {}

 private:
  friend class SharedLibrary;
  template <class Fn>
  static void Store(void* slot, void* found) noexcept {
    *static_cast<Fn**>(slot) = reinterpret_cast<Fn*>(found);
  }

  const char* name_;
  void* slot_;
  void (*store_)(void* slot, void* found) noexcept;
};

class SharedLibrary {
 public:
  // Opens the library by its file name; the error: "cannot load NAME: why".
  static base::Result<SharedLibrary> Open(const char* file_name);
  SharedLibrary(SharedLibrary&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  SharedLibrary& operator=(SharedLibrary&&) = delete;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // Looks each function up by name, in order, and stores it; stops at the
  // first one missing, with the error "missing symbol NAME".
  [[nodiscard]] base::Error Resolve(std::initializer_list<Symbol> functions) const;

 private:
  explicit SharedLibrary(void* handle) noexcept : handle_(handle) {}

  void* handle_;
};

}  // namespace os
