// Where TLS trust roots come from: the TLS library's defaults (the system's
// bundle file and directories), or the file named by SSL_CERT_FILE in place
// of the bundle and the directories (colon-separated) named by SSL_CERT_DIR
// in place of the system's directories.
//
// Contract:
// - With neither variable set, or SSL_CERT_FILE naming the default bundle
//   itself and SSL_CERT_DIR unset, the defaults stand. The default bundle is left
//   out only when every certificate in it is also in a hash-named file
//   (8 lower-case hex digits, a dot, a number) of the default directory:
//   the directory alone then trusts exactly what both together do, and the
//   TLS library loads from it only the certificates a handshake asks for
//   instead of parsing the whole bundle on every connection. A bundle that
//   holds anything but certificate blocks, or that cannot be read whole, is
//   kept.
// - Otherwise the bundle (the file SSL_CERT_FILE names, or else the first
//   usable system bundle) and every file of the SSL_CERT_DIR directories
//   are read into one PEM text, which replaces the default bundle; with
//   SSL_CERT_DIR set it replaces the default directories too.
// - Only regular files are read, never blocking (a FIFO or device named
//   there is passed over, not opened).
// - All that is read together stays within kMaxRootsBytes; a file that would
//   go beyond is not used, nor is one that cannot be held in memory.
// - Never throws.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "net/proxy.h"

namespace net {

// The most PEM text that the roots hold: what libcurl takes from memory.
inline constexpr std::size_t kMaxRootsBytes = 8'000'000;

// One place that roots are trusted from, for telling a failed handshake.
struct RootSource {
  std::string path;
  bool directory = false;  // a directory of certificate files, else a bundle file
  std::string variable;    // "SSL_CERT_FILE" or "SSL_CERT_DIR"; empty for the system's default
  bool usable = true;      // false when nothing could be read from it
};

struct TrustRoots {
  // Whether `pem` stands for the default bundle. It may hold no certificate.
  bool replaces_bundle = false;
  // Whether `pem` stands for the default directories as well.
  bool replaces_directories = false;
  // Whether the default bundle is left out, the default directory covering it.
  bool drops_default_bundle = false;
  std::string pem;
  // Where the roots come from, in the order given.
  std::vector<RootSource> sources;
};

// The TLS library's own default locations; either may be empty.
struct DefaultRoots {
  std::string bundle;
  std::string directory;
};

// The roots the environment asks for, given the library's defaults.
TrustRoots TrustRootsFromEnvironment(const os::EnvLookup& env, const DefaultRoots& defaults) noexcept;

// Whether every certificate in the PEM file `bundle` is also in a hash-named
// file of `directory`; false when either cannot be read within bounds.
bool BundleCoveredByDirectory(const std::string& bundle, const std::string& directory) noexcept;

}  // namespace net
