// Where TLS trust roots come from: the TLS library's defaults (the system's
// bundle and directories), or, when SSL_CERT_FILE or SSL_CERT_DIR is set, the
// file it names and every file of the directories (colon-separated) it names.
//
// Contract:
// - Only regular files are read, never blocking (a FIFO or device named
//   there is passed over, not opened for reading), each at most once.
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
  // False: the TLS library's default roots. True: only the certificates in
  // `pem`, which may hold none (then no server is trusted).
  bool fromEnvironment = false;
  std::string pem;
};

// The roots the environment asks for.
TrustRoots TrustRootsFromEnvironment(const EnvLookup& env) noexcept;

}  // namespace net
