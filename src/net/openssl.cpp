/*
 * Looks up OpenSSL entry points by name at run time and hands them out as two tables of function
 * pointers, one for watching alerts and one for describing sessions. Both draw on one shared pair
 * of library handles, opened by whichever table is asked for first. Each table is a function-local
 * static, so its lookup runs once, even with several threads, and a failure lasts for the rest of
 * the process.
 */
#include "net/openssl.h"

#include "os/shared_library.h"

namespace net {

namespace {

// Opened on first use (libcurl has loaded them by then) and never unloaded.
struct Libraries {
  base::Result<os::SharedLibrary> ssl = os::SharedLibrary::Open("libssl.so.3");
  base::Result<os::SharedLibrary> crypto = os::SharedLibrary::Open("libcrypto.so.3");
};

Libraries& OpenSslLibraries() {
  static Libraries libraries;
  return libraries;
}

struct LoadedWatch {
  OpenSslWatch api{};
  bool ok = false;

  LoadedWatch() {
    Libraries& lib = OpenSslLibraries();
    // The checks short-circuit, so a library that failed to open is not dereferenced.
    ok = lib.ssl.ok() && lib.crypto.ok() &&
         !lib.ssl->Resolve({{"SSL_CTX_set_info_callback", api.setInfoCallback},
                            {"SSL_get_SSL_CTX", api.contextOf},
                            {"SSL_CTX_set_ex_data", api.setExData},
                            {"SSL_CTX_get_ex_data", api.getExData}}) &&
         !lib.crypto->Resolve({{"CRYPTO_get_ex_new_index", api.newIndex}});
  }
};

struct LoadedSession {
  OpenSslSession api{};
  bool ok = false;

  LoadedSession() {
    const base::Result<os::SharedLibrary>& ssl = OpenSslLibraries().ssl;
    ok = ssl.ok() && !ssl->Resolve({{"SSL_get_version", api.version},
                                    {"SSL_get_current_cipher", api.currentCipher},
                                    {"SSL_CIPHER_get_name", api.cipherName},
                                    {"SSL_get0_alpn_selected", api.alpnSelected}});
  }
};

}  // namespace

const OpenSslWatch* LoadOpenSslWatch() {
  static LoadedWatch loaded;
  return loaded.ok ? &loaded.api : nullptr;
}

const OpenSslSession* LoadOpenSslSession() {
  static LoadedSession loaded;
  return loaded.ok ? &loaded.api : nullptr;
}

}  // namespace net
