// Where TLS trust roots come from: the system's bundle and directories, or
// the file named by SSL_CERT_FILE and the directories (colon-separated) named
// by SSL_CERT_DIR.
#pragma once

#include <string>

#include "net/proxy.h"

namespace net {

struct TrustRoots {
  std::string caFile;  // empty: the TLS library's default bundle
  std::string caPath;  // empty: the TLS library's default directory
  // When not empty, PEM text to trust instead of caFile: the bundle plus every
  // file of the SSL_CERT_DIR directories, which need not be hashed.
  std::string pem;
};

// The roots the environment asks for.
TrustRoots TrustRootsFromEnvironment(const EnvLookup& env);

}  // namespace net
