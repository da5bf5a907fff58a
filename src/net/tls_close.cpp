#include "net/tls_close.h"

#include "os/shared_library.h"

namespace net {

namespace {

// The few OpenSSL names used here; their values are part of its stable ABI,
// and declaring them spares builds the need for OpenSSL's headers.
constexpr int kCryptoExIndexSslCtx = 1;  // CRYPTO_EX_INDEX_SSL_CTX
constexpr int kInfoReadAlert = 0x4004;   // SSL_CB_READ_ALERT
constexpr int kAlertCloseNotify = 0;     // SSL_AD_CLOSE_NOTIFY, the low byte of an alert's value

using InfoCallback = void (*)(const void* ssl, int where, int value);

struct LoadedTls {
  os::SharedLibrary ssl{"libssl.so.3"};
  os::SharedLibrary crypto{"libcrypto.so.3"};
  void (*setInfoCallback)(void* context, InfoCallback callback) = nullptr;
  void* (*contextOf)(const void* ssl) = nullptr;
  int (*setExData)(void* context, int index, void* data) = nullptr;
  void* (*getExData)(const void* context, int index) = nullptr;
  int index = -1;  // our slot in each SSL_CTX: the watch of that context

  LoadedTls() {
    int (*newIndex)(int, long, void*, void*, void*, void*) = nullptr;
    bool ok = ssl.Loaded() && crypto.Loaded() && ssl.Resolve("SSL_CTX_set_info_callback", setInfoCallback) &&
              ssl.Resolve("SSL_get_SSL_CTX", contextOf) && ssl.Resolve("SSL_CTX_set_ex_data", setExData) &&
              ssl.Resolve("SSL_CTX_get_ex_data", getExData) && crypto.Resolve("CRYPTO_get_ex_new_index", newIndex);
    if (ok) index = newIndex(kCryptoExIndexSslCtx, 0, nullptr, nullptr, nullptr, nullptr);
  }
};

const LoadedTls* Tls() {
  // Loaded once, on the first TLS connection of the process, and never unloaded.
  static LoadedTls loaded;
  return loaded.index >= 0 ? &loaded : nullptr;
}

}  // namespace

bool TlsCloseWatch::Watch(void* sslContext) {
  const LoadedTls* tls = Tls();
  if (tls == nullptr || sslContext == nullptr) return false;
  if (tls->setExData(sslContext, tls->index, this) != 1) return false;
  tls->setInfoCallback(sslContext, &TlsCloseWatch::OnInfo);
  context_ = sslContext;
  return true;
}

void TlsCloseWatch::OnInfo(const void* ssl, int where, int value) {
  if (where != kInfoReadAlert || (value & 0xff) != kAlertCloseNotify) return;
  const LoadedTls* tls = Tls();
  void* context = tls->contextOf(ssl);
  auto* watch = static_cast<TlsCloseWatch*>(tls->getExData(context, tls->index));
  if (watch != nullptr && watch->context_ == context) watch->closeNotify_ = true;
}

}  // namespace net
