// An environment of its own for a unit test: the variables it was given or
// Set, and no other, so that a test never changes the process's.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "os/environment.h"

namespace testing_support {

class FakeEnvironment {
 public:
  using Values = std::map<std::string, std::string>;

  FakeEnvironment() = default;
  FakeEnvironment(std::initializer_list<Values::value_type> values) : values_(values) {}
  explicit FakeEnvironment(Values values) : values_(std::move(values)) {}

  // Sets `name` to `value` (empty is set, not unset).
  void Set(const std::string& name, std::string value) { values_[name] = std::move(value); }
  // Unsets `name`.
  void Unset(const std::string& name) { values_.erase(name); }

  // A lookup into this environment, as it is at each call; it must not
  // outlive the environment, and a value lasts until its variable changes.
  os::EnvLookup Lookup() const& {
    return [this](const char* name) { return Find(values_, name); };
  }
  // A lookup that takes this environment along, for a temporary one.
  os::EnvLookup Lookup() && {
    return [values = std::move(values_)](const char* name) { return Find(values, name); };
  }

 private:
  static const char* Find(const Values& values, const char* name) {
    auto found = values.find(name);
    return found == values.end() ? nullptr : found->second.c_str();
  }

  Values values_;
};

}  // namespace testing_support
