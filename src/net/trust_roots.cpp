#include "net/trust_roots.h"

#include <fcntl.h>

#include <new>
#include <optional>
#include <set>
#include <string_view>

#include "os/directory.h"
#include "os/path_kind.h"
#include "os/regular_file.h"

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

// Appends the regular file at `path` (relative to the directory open as `at`,
// or AT_FDCWD), with a line end when it lacks one, to `pem` if all of it fits
// within kMaxRootsBytes; whether it did. Nothing is appended otherwise.
bool AppendFile(int at, const char* path, std::string& pem) noexcept {
  try {
    base::Result<std::string, os::FileError> read = os::ReadRegularFile(at, path, kMaxRootsBytes - pem.size());
    if (!read.ok()) return false;
    std::string& content = *read;
    if (!content.empty() && content.back() != '\n') {
      if (content.size() == kMaxRootsBytes - pem.size()) return false;
      content += '\n';
    }
    pem += content;  // leaves `pem` as it was if it throws
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool AppendFile(const std::string& path, std::string& pem) noexcept { return AppendFile(AT_FDCWD, path.c_str(), pem); }

// Appends every regular file of `directory` that fits; false when it cannot be listed.
bool AppendDirectory(const std::string& directory, std::string& pem) noexcept {
  std::optional<os::Directory> listing = os::Directory::Open(directory.c_str());
  if (!listing) return false;
  while (const char* name = listing->Next()) AppendFile(listing->descriptor(), name, pem);
  return true;
}

// Calls `take(label, body)` for each PEM block of `pem`, the body as written
// between the two marker lines; false at a block that has no end line.
template <class Take>
bool ForEachPemBlock(std::string_view pem, Take take) {
  constexpr std::string_view kBegin = "-----BEGIN ";
  constexpr std::string_view kEnd = "-----END ";
  constexpr std::string_view kDashes = "-----";
  for (std::size_t at = pem.find(kBegin); at != std::string_view::npos; at = pem.find(kBegin, at)) {
    at += kBegin.size();
    const std::size_t label_end = pem.find(kDashes, at);
    if (label_end == std::string_view::npos) return false;
    const std::string_view label = pem.substr(at, label_end - at);
    const std::size_t body_start = label_end + kDashes.size();
    std::size_t body_end = body_start;
    for (;; body_end += kEnd.size()) {
      body_end = pem.find(kEnd, body_end);
      if (body_end == std::string_view::npos) return false;
      const std::string_view rest = pem.substr(body_end + kEnd.size());
      if (rest.substr(0, label.size()) == label && rest.substr(label.size(), kDashes.size()) == kDashes) break;
    }
    take(label, pem.substr(body_start, body_end - body_start));
    at = body_end + kEnd.size() + label.size() + kDashes.size();
  }
  return true;
}

// `body` without its blanks and line ends.
std::string WithoutBlanks(std::string_view body) {
  std::string kept;
  kept.reserve(body.size());
  for (char c : body) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') kept += c;
  }
  return kept;
}

// Whether `name` is how the TLS library names a certificate file in a hashed
// directory: eight lower-case hex digits, a dot and a decimal number.
bool IsHashName(std::string_view name) {
  return name.size() > 9 && name.find_first_not_of("0123456789abcdef") == 8 && name[8] == '.' &&
         name.find_first_not_of("0123456789", 9) == std::string_view::npos;
}

// Whether both paths name the same regular file, links followed.
bool IsSameFile(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && os::SameRegularFile(a.c_str(), b.c_str());
}

std::string_view Variable(const os::EnvLookup& env, const char* name) {
  const char* value = env(name);
  return value != nullptr ? value : "";
}

}  // namespace

bool BundleCoveredByDirectory(const std::string& bundle, const std::string& directory) noexcept {
  if (bundle.empty() || directory.empty()) return false;
  try {
    base::Result<std::string, os::FileError> bundle_read =
        os::ReadRegularFile(AT_FDCWD, bundle.c_str(), kMaxRootsBytes);
    if (!bundle_read.ok()) return false;
    const std::string& pem = *bundle_read;
    // Blocks are compared as written, which is how the system's tools copy
    // them; only a block laid out otherwise (line length, line ends) needs
    // its blanks removed. Ordered sets: the unordered containers call floor()
    // from the maths library, which the program does not link.
    std::set<std::string, std::less<>> uncovered;
    bool only_certificates = true;
    const bool whole = ForEachPemBlock(pem, [&](std::string_view label, std::string_view body) {
      only_certificates = only_certificates && label == "CERTIFICATE";
      uncovered.emplace(body);
    });
    if (!whole || !only_certificates || uncovered.empty()) return false;

    std::optional<os::Directory> listing = os::Directory::Open(directory.c_str());
    if (!listing) return false;
    std::set<std::string, std::less<>> other_layouts;
    std::size_t read = 0;
    while (const char* name = listing->Next()) {
      if (!IsHashName(name)) continue;
      base::Result<std::string, os::FileError> file = os::ReadRegularFile(listing->descriptor(), name, kMaxRootsBytes);
      if (!file.ok()) continue;
      read += file->size();
      if (read > kMaxRootsBytes) return false;
      ForEachPemBlock(*file, [&](std::string_view label, std::string_view body) {
        if (label != "CERTIFICATE") return;
        if (auto found = uncovered.find(body); found != uncovered.end()) {
          uncovered.erase(found);
        } else {
          other_layouts.insert(WithoutBlanks(body));
        }
      });
      if (uncovered.empty()) return true;
    }
    for (const std::string& body : uncovered) {
      if (other_layouts.find(WithoutBlanks(body)) == other_layouts.end()) return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

TrustRoots TrustRootsFromEnvironment(const os::EnvLookup& env, const DefaultRoots& defaults) noexcept {
  TrustRoots roots;
  const std::string_view file = Variable(env, "SSL_CERT_FILE");
  const std::string_view dirs = Variable(env, "SSL_CERT_DIR");
  const auto source = [&roots](std::string_view path, bool directory, const char* variable, bool usable) {
    if (!path.empty()) roots.sources.push_back(RootSource{std::string(path), directory, variable, usable});
  };
  try {
    // SSL_CERT_FILE naming the default bundle itself asks for the defaults.
    if (dirs.empty() && (file.empty() || IsSameFile(std::string(file), defaults.bundle))) {
      roots.drops_default_bundle = BundleCoveredByDirectory(defaults.bundle, defaults.directory);
      if (!roots.drops_default_bundle) source(defaults.bundle, false, "", true);
      source(defaults.directory, true, "", true);
      return roots;
    }
    roots.replaces_bundle = true;
    roots.replaces_directories = !dirs.empty();
    if (!file.empty()) {
      source(file, false, "SSL_CERT_FILE", AppendFile(std::string(file), roots.pem));
    } else {
      for (const char* bundle : kBundleFiles) {
        if (AppendFile(bundle, roots.pem)) {
          source(bundle, false, "", true);
          break;
        }
      }
    }
    if (!roots.replaces_directories) source(defaults.directory, true, "", true);
    std::string_view rest = dirs;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view dir = rest.substr(0, colon);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
      if (!dir.empty()) source(dir, true, "SSL_CERT_DIR", AppendDirectory(std::string(dir), roots.pem));
    }
  } catch (const std::bad_alloc&) {
    // What was read so far is used.
  }
  return roots;
}

}  // namespace net
