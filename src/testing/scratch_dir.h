// A scratch directory for unit tests: made fresh and empty under the system's
// temporary directory with a unique name, removed with all it holds when the
// fixture ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testing_support {

class ScratchDir {
 public:
  // Makes the directory, its name starting with "zelk-" and `prefix`.
  explicit ScratchDir(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("zelk-" + std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // The path of `name` inside the directory, as text.
  std::string Path(const std::filesystem::path& name) const { return (path_ / name).string(); }

  // Writes `content` to `name` (replacing it) and returns its path.
  std::string Write(const std::filesystem::path& name, std::string_view content) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
    return Path(name);
  }

  // Empties the directory, then makes each of `subdirectories` in it.
  void Clear(std::initializer_list<std::filesystem::path> subdirectories = {}) const {
    for (const auto& entry : std::filesystem::directory_iterator(path_)) std::filesystem::remove_all(entry.path());
    for (const auto& sub : subdirectories) std::filesystem::create_directories(path_ / sub);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
