#include "net/trust_roots.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <string_view>

namespace net {

namespace {

// The usual Linux bundle files, the first usable one is used.
constexpr const char* kBundleFiles[] = {
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/ssl/ca-bundle.pem",
    "/etc/pki/tls/cacert.pem",
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
    "/etc/ssl/cert.pem",
};

// Owns a file descriptor.
class Descriptor {
 public:
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

struct DirectoryCloser {
  void operator()(DIR* directory) const noexcept { ::closedir(directory); }
};

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Appends the regular file at `path`, with a line end when it lacks one, to
// `pem` if all of it fits within kMaxRootsBytes; whether it did. Nothing is
// appended otherwise.
bool AppendFile(const std::string& path, std::string& pem) noexcept {
  const std::size_t start = pem.size();
  try {
    if (!IsRegularFile(path)) return false;  // a FIFO or device is not even opened
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (static_cast<unsigned long long>(info.st_size) > kMaxRootsBytes - start) return false;
    pem.reserve(start + static_cast<std::size_t>(info.st_size) + 1);
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || static_cast<std::size_t>(n) > kMaxRootsBytes - pem.size()) {
        pem.resize(start);
        return false;
      }
      pem.append(buffer, static_cast<std::size_t>(n));
    }
    if (pem.size() > start && pem.back() != '\n') {
      if (pem.size() == kMaxRootsBytes) {
        pem.resize(start);
        return false;
      }
      pem += '\n';
    }
    return true;
  } catch (const std::bad_alloc&) {
    pem.resize(start);  // never grows: cannot throw
    return false;
  }
}

// Appends every regular file of `directory` that fits.
void AppendDirectory(const std::string& directory, std::string& pem) noexcept {
  std::unique_ptr<DIR, DirectoryCloser> listing(::opendir(directory.c_str()));
  if (!listing) return;  // missing, not a directory, or not readable
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    try {
      AppendFile(directory + "/" + std::string(name), pem);
    } catch (const std::bad_alloc&) {
      return;
    }
  }
}

std::string_view Variable(const EnvLookup& env, const char* name) {
  const char* value = env(name);
  return value != nullptr ? value : "";
}

}  // namespace

TrustRoots TrustRootsFromEnvironment(const EnvLookup& env) noexcept {
  TrustRoots roots;
  const std::string_view file = Variable(env, "SSL_CERT_FILE");
  const std::string_view dirs = Variable(env, "SSL_CERT_DIR");
  if (file.empty() && dirs.empty()) return roots;
  roots.replacesBundle = true;
  roots.replacesDirectories = !dirs.empty();
  try {
    if (!file.empty()) {
      AppendFile(std::string(file), roots.pem);
    } else {
      for (const char* bundle : kBundleFiles) {
        if (AppendFile(bundle, roots.pem)) break;
      }
    }
    std::string_view rest = dirs;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view dir = rest.substr(0, colon);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
      if (!dir.empty()) AppendDirectory(std::string(dir), roots.pem);
    }
  } catch (const std::bad_alloc&) {
    // What was read so far is used.
  }
  return roots;
}

}  // namespace net
