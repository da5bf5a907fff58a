// A value or the error that took its place: what a step that can fail returns.
//
// Contract:
// - A Result<T, E> holds exactly one of a T (success) or an E (failure); E is
//   by default a message, or a small struct where the caller needs the parts.
//   ok() says which it holds.
// - A success is made from the value itself (`return url;`), a failure with
//   Fail (`return base::Fail("missing scheme");`), so T and E may be the
//   same type.
// - value(), operator* and operator-> reach the value, error() the error;
//   check ok() first: asking for the side that is not held is a programming
//   error, stopped by an assertion in debug builds (as with std::optional,
//   nothing checks it in release builds, and nothing is thrown).
// - A step that gives back nothing on success returns base::Error instead
//   (or std::optional<E> where the error is a struct): nothing means it
//   succeeded. Both Result and the functions returning Error are
//   [[nodiscard]]: an outcome is looked at, never dropped.
#pragma once

#include <cassert>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace base {

// The error of a failed step, on its way into a Result (made by Fail; the
// name is std::expected's for the same thing).
template <class E>
struct Unexpected {
  E error;
};

// Wraps `error` so that it converts to any Result whose error it can make.
template <class E>
Unexpected<std::decay_t<E>> Fail(E&& error) {
  return {std::forward<E>(error)};
}

// The outcome of a step that gives nothing back: its error message, or
// nothing when it succeeded. Declare such functions [[nodiscard]].
using Error = std::optional<std::string>;

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  // A success holding `value`.
  Result(const T& value) : state_(std::in_place_index<0>, value) {}
  Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  // A failure holding the error that `failure` carries.
  template <class F>
  requires std::is_constructible_v<E, F&&> Result(Unexpected<F> failure)
      : state_(std::in_place_index<1>, std::move(failure.error)) {}

  // True when the step succeeded and the value is held.
  bool ok() const noexcept { return state_.index() == 0; }

  // The value of a success.
  T& value() & noexcept { return *Get<0>(); }
  const T& value() const& noexcept { return *Get<0>(); }
  T&& value() && noexcept { return std::move(*Get<0>()); }
  T& operator*() & noexcept { return value(); }
  const T& operator*() const& noexcept { return value(); }
  T* operator->() noexcept { return &value(); }
  const T* operator->() const noexcept { return &value(); }

  // Why the step failed.
  E& error() & noexcept { return *Get<1>(); }
  const E& error() const& noexcept { return *Get<1>(); }
  E&& error() && noexcept { return std::move(*Get<1>()); }

 private:
  template <std::size_t side>
  auto* Get() noexcept {
    assert(state_.index() == side);
    return std::get_if<side>(&state_);
  }
  template <std::size_t side>
  const auto* Get() const noexcept {
    assert(state_.index() == side);
    return std::get_if<side>(&state_);
  }

  std::variant<T, E> state_;
};

}  // namespace base
