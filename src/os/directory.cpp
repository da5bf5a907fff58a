#include "os/directory.h"

#include <string_view>

namespace os {

void Directory::Closer::operator()(DIR* directory) const noexcept { ::closedir(directory); }

std::optional<Directory> Directory::Open(const char* path) noexcept {
  DIR* listing = ::opendir(path);
  if (listing == nullptr) return std::nullopt;
  return Directory(listing);
}

const char* Directory::Next() noexcept {
  while (const dirent* entry = ::readdir(listing_.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") return entry->d_name;
  }
  return nullptr;
}

int Directory::descriptor() const noexcept { return ::dirfd(listing_.get()); }

}  // namespace os
