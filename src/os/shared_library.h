// A shared library opened at run time. Libraries are opened so that they
// stay mapped until the process ends, even once closed. Once loaded, a
// library's own calls to functions it imports can be redirected to others.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/result.h"

namespace os {

// A pointer to a function of some type, to be set to an address found at run time.
class FunctionPointer {
 public:
  template <class Fn>
  explicit FunctionPointer(Fn*& pointer) noexcept : pointer_(&pointer), store_(&Store<Fn>) {}
  // Sets the pointer to `found`.
  void Set(void* found) const noexcept { store_(pointer_, found); }

 private:
  template <class Fn>
  static void Store(void* pointer, void* found) noexcept {
    *static_cast<Fn**>(pointer) = reinterpret_cast<Fn*>(found);
  }

  void* pointer_;
  void (*store_)(void* pointer, void* found) noexcept;
};

// A function to look up in a library: its name and the pointer that receives it.
class Symbol {
 public:
  template <class Fn>
  Symbol(const char* name, Fn*& slot) noexcept : name_(name), slot_(slot) {}

 private:
  friend class SharedLibrary;
  const char* name_;
  FunctionPointer slot_;
};

// An import to redirect: its name, the function to call instead, and the
// pointer that receives the function called before.
class Import {
 public:
  template <class Fn>
  Import(const char* name, Fn* replacement, Fn*& previous) noexcept
      : name_(name), replacement_(reinterpret_cast<void*>(replacement)), previous_(previous) {}

 private:
  friend class SharedLibrary;
  const char* name_;
  void* replacement_;
  FunctionPointer previous_;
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

  // Looks each of `functions` up in the library (or else in the libraries it
  // depends on, breadth first), in order, storing what it finds; the error
  // "missing symbol SYMBOL" for the first one missing (those after it are not
  // looked up). Cheaper than loading a library again to reach its functions.
  [[nodiscard]] base::Error Find(std::initializer_list<Symbol> functions) const;

  // Points the library's own references to each function named that it
  // imports (its relocated slots, as the dynamic linker bound them) at the
  // replacement given, and stores what they pointed at. Lookups by name and
  // other libraries are unaffected. All or nothing; the errors: "no import
  // NAME" (the library makes none, or the architecture is not one this
  // knows), "import NAME not bound at load" (the library is bound lazily),
  // "import NAME bound twice" (its slots disagree), or the system's reason
  // for refusing the write. Only while no other thread runs the library.
  [[nodiscard]] base::Error RedirectImports(std::initializer_list<Import> imports) const;

 private:
  explicit SharedLibrary(void* handle) noexcept : handle_(handle) {}
  // The first of `functions` that is missing, or nothing.
  [[nodiscard]] const char* FirstMissing(std::initializer_list<Symbol> functions) const;

  void* handle_;
};

}  // namespace os
