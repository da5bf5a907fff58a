// A directory open for listing its entries.
//
// Contract: the directory is closed when its owner goes. The listing is the
// system's, in its order; entries added or removed while it is read may or
// may not be seen. A failure to read further ends the listing.
#pragma once

#include <dirent.h>

#include <memory>
#include <optional>

namespace os {

class Directory {
 public:
  // Opens the directory at `path`; nothing when it is missing, not a
  // directory or not readable.
  static std::optional<Directory> Open(const char* path) noexcept;

  // The name of the next entry ("." and ".." left out); null after the last.
  // The name lasts until the next call.
  const char* Next() noexcept;

  // The directory's descriptor, to open its entries relative to it.
  int descriptor() const noexcept;

 private:
  struct Closer {
    void operator()(DIR* directory) const noexcept;
  };
  explicit Directory(DIR* listing) noexcept : listing_(listing) {}

  std::unique_ptr<DIR, Closer> listing_;
};

}  // namespace os
