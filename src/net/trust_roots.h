// Where TLS trust roots come from: the TLS library's defaults (the system's
// bundle file and directories), or the file named by SSL_CERT_FILE in place
// of the bundle and the directories (colon-separated) named by SSL_CERT_DIR
// in place of the system's directories.
//
// Contract:
// - When either variable is set, the bundle (that file, or else the first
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

#include "net/proxy.h"

namespace net {

// The most PEM text that the roots hold: what libcurl takes from memory.
inline constexpr std::size_t kMaxRootsBytes = 8'000'000;

struct TrustRoots {
  // Whether `pem` stands for the default bundle. It may hold no certificate.
  bool replacesBundle = false;
  // Whether `pem` stands for the default directories as well.
  bool replacesDirectories = false;
  std::string pem;
};

// The roots the environment asks for.
TrustRoots TrustRootsFromEnvironment(const EnvLookup& env) noexcept;

}  // namespace net
