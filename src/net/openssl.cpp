#include "net/openssl.h"

#include "os/shared_library.h"

namespace net {

namespace {

// Opened on first use (libcurl has loaded them by then) and never unloaded.
struct Libraries {
  os::SharedLibrary ssl{"libssl.so.3"};
  os::SharedLibrary crypto{"libcrypto.so.3"};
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
    ok = lib.ssl.Loaded() && lib.crypto.Loaded() && lib.ssl.Resolve("SSL_CTX_set_info_callback", api.setInfoCallback) &&
         lib.ssl.Resolve("SSL_get_SSL_CTX", api.contextOf) && lib.ssl.Resolve("SSL_CTX_set_ex_data", api.setExData) &&
         lib.ssl.Resolve("SSL_CTX_get_ex_data", api.getExData) &&
         lib.crypto.Resolve("CRYPTO_get_ex_new_index", api.newIndex);
  }
};

struct LoadedSession {
  OpenSslSession api{};
  bool ok = false;

  LoadedSession() {
    os::SharedLibrary& ssl = OpenSslLibraries().ssl;
    ok = ssl.Loaded() && ssl.Resolve("SSL_get_version", api.version) &&
         ssl.Resolve("SSL_get_current_cipher", api.currentCipher) &&
         ssl.Resolve("SSL_CIPHER_get_name", api.cipherName) && ssl.Resolve("SSL_get0_alpn_selected", api.alpnSelected);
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
