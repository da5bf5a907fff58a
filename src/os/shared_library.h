// A shared library opened at run time. Libraries are opened so that they
// stay mapped until the process ends, even once closed.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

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
  // Opens the library by its file name and looks each of `functions` up in
  // it, in order, storing what it finds: the one way a library is loaded at
  // run time. The error: "cannot load NAME: why", or "NAME: missing symbol
  // SYMBOL" for the first function missing (those after it are not looked
  // up). With `package`, the Debian package that provides the library, the
  // first error reads "cannot load NAME (Debian package PACKAGE): why". Keep
  // the library while its functions are in use.
  static base::Result<SharedLibrary> Load(const char* file_name, std::initializer_list<Symbol> functions,
                                          std::string_view package = {});
  SharedLibrary(SharedLibrary&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  SharedLibrary& operator=(SharedLibrary&&) = delete;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

 private:
  explicit SharedLibrary(void* handle) noexcept : handle_(handle) {}
  // The first of `functions` that is missing, or nothing.
  [[nodiscard]] const char* FirstMissing(std::initializer_list<Symbol> functions) const;

  void* handle_;
};

}  // namespace os
