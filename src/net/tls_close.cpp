#include "net/tls_close.h"

#include <algorithm>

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
    if (api != nullptr) index = api->new_index(kCryptoExIndexSslCtx, 0, nullptr, nullptr, nullptr, nullptr);
  }
};

const LoadedTls* Tls() {
  // Loaded once, on the first TLS connection of the process.
  static LoadedTls loaded;
  return loaded.index >= 0 ? &loaded : nullptr;
}

// The record of `context` among `contexts`, or nullptr.
template <class Contexts>
auto* FindContext(Contexts& contexts, const void* context) {
  auto seen = std::find_if(contexts.begin(), contexts.end(), [&](const auto& s) { return s.context == context; });
  return seen == contexts.end() ? nullptr : &*seen;
}

}  // namespace

bool TlsCloseWatch::Watch(void* ssl_context) {
  const LoadedTls* tls = Tls();
  if (tls == nullptr || ssl_context == nullptr) return false;
  // A context freed with its connection may come back at the same address.
  if (auto* seen = FindContext(contexts_, ssl_context)) {
    seen->close_notify = false;
  } else {
    contexts_.push_back(Seen{ssl_context, false});
  }
  if (tls->api->set_ex_data(ssl_context, tls->index, this) != 1) return false;
  tls->api->set_info_callback(ssl_context, &TlsCloseWatch::OnInfo);
  return true;
}

void TlsCloseWatch::Carrying(const void* ssl) {
  const LoadedTls* tls = Tls();
  answer_ = ssl != nullptr && tls != nullptr ? tls->api->context_of(ssl) : nullptr;
  if (auto* seen = FindContext(contexts_, answer_)) seen->close_notify = false;
}

bool TlsCloseWatch::close_notify() const {
  const auto* seen = FindContext(contexts_, answer_);
  return answer_ != nullptr && seen != nullptr && seen->close_notify;
}

void TlsCloseWatch::OnInfo(const void* ssl, int where, int value) {
  if (where != kInfoReadAlert || (value & 0xff) != kAlertCloseNotify) return;
  const LoadedTls* tls = Tls();
  void* context = tls->api->context_of(ssl);
  auto* watch = static_cast<TlsCloseWatch*>(tls->api->get_ex_data(context, tls->index));
  if (watch == nullptr) return;
  if (auto* seen = FindContext(watch->contexts_, context)) seen->close_notify = true;
}

}  // namespace net
