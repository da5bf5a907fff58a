#include "net/tls_close.h"

#include "net/openssl.h"

namespace net {

namespace {

// The few OpenSSL names used here; their values are part of its stable ABI,
// and declaring them spares builds the need for OpenSSL's headers.
constexpr int kCryptoExIndexSslCtx = 1;  // CRYPTO_EX_INDEX_SSL_CTX
constexpr int kInfoReadAlert = 0x4004;   // SSL_CB_READ_ALERT
constexpr int kAlertCloseNotify = 0;     // SSL_AD_CLOSE_NOTIFY, the low byte of an alert's value

struct LoadedTls {
  const OpenSslWatch* api = LoadOpenSslWatch();
  int index = -1;  // our slot in each SSL_CTX: the watch of that context

  LoadedTls() {
    if (api != nullptr) index = api->newIndex(kCryptoExIndexSslCtx, 0, nullptr, nullptr, nullptr, nullptr);
  }
};

const LoadedTls* Tls() {
  // Loaded once, on the first TLS connection of the process.
  static LoadedTls loaded;
  return loaded.index >= 0 ? &loaded : nullptr;
}

}  // namespace

bool TlsCloseWatch::Watch(void* sslContext) {
  const LoadedTls* tls = Tls();
  if (tls == nullptr || sslContext == nullptr) return false;
  if (tls->api->setExData(sslContext, tls->index, this) != 1) return false;
  tls->api->setInfoCallback(sslContext, &TlsCloseWatch::OnInfo);
  context_ = sslContext;
  return true;
}

void TlsCloseWatch::OnInfo(const void* ssl, int where, int value) {
  if (where != kInfoReadAlert || (value & 0xff) != kAlertCloseNotify) return;
  const LoadedTls* tls = Tls();
  void* context = tls->api->contextOf(ssl);
  auto* watch = static_cast<TlsCloseWatch*>(tls->api->getExData(context, tls->index));
  if (watch != nullptr && watch->context_ == context) watch->closeNotify_ = true;
}

}  // namespace net
