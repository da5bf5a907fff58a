#include "net/tls_peer.h"

#include "net/openssl.h"

namespace net {

namespace {

// OpenSSL's values, part of its stable ABI (see net/tls_close.cpp).
constexpr int kCryptoExIndexSslCtx = 1;               // CRYPTO_EX_INDEX_SSL_CTX
constexpr int kBioControlInfo = 3;                    // BIO_CTRL_INFO, what BIO_get_mem_data asks
constexpr unsigned long kNameOneLine = 0x0082031FUL;  // XN_FLAG_ONELINE

struct LoadedPeer {
  const OpenSslPeer* peer = LoadOpenSslPeer();
  const OpenSslWatch* watch = LoadOpenSslWatch();
  int index = -1;  // our slot in each SSL_CTX: the watch of that context

  LoadedPeer() {
    if (peer != nullptr && watch != nullptr) {
      index = watch->new_index(kCryptoExIndexSslCtx, 0, nullptr, nullptr, nullptr, nullptr);
    }
  }
};

const LoadedPeer* Peer() {
  static LoadedPeer loaded;
  return loaded.index >= 0 ? &loaded : nullptr;
}

// Owns a memory BIO that a printing function writes into.
class Printed {
 public:
  explicit Printed(const OpenSslPeer& api) : api_(api), bio_(api.new_bio(api.memory_method())) {}
  ~Printed() {
    if (bio_ != nullptr) api_.free_bio(bio_);
  }
  Printed(const Printed&) = delete;
  Printed& operator=(const Printed&) = delete;
  void* bio() const { return bio_; }
  std::string text() const {
    char* data = nullptr;
    long size = bio_ != nullptr ? api_.bio_control(bio_, kBioControlInfo, 0, static_cast<void*>(&data)) : 0;
    return size > 0 && data != nullptr ? std::string(data, static_cast<std::size_t>(size)) : std::string();
  }

 private:
  const OpenSslPeer& api_;
  void* bio_;
};

std::string NameText(const OpenSslPeer& api, const void* name) {
  Printed printed(api);
  if (printed.bio() == nullptr || name == nullptr || api.print_name(printed.bio(), name, 0, kNameOneLine) < 0)
    return {};
  return printed.text();
}

std::string TimeText(const OpenSslPeer& api, const void* time) {
  Printed printed(api);
  if (printed.bio() == nullptr || time == nullptr || api.print_time(printed.bio(), time) != 1) return {};
  return printed.text();
}

}  // namespace

bool PresentedCertificate::Watch(void* ssl_context) {
  facts_ = {};
  const LoadedPeer* loaded = Peer();
  if (loaded == nullptr || ssl_context == nullptr) return false;
  if (loaded->watch->set_ex_data(ssl_context, loaded->index, this) != 1) return false;
  // The mode stays what the HTTP layer chose, and its callback keeps the last word.
  previous_ = loaded->peer->verify_callback(ssl_context);
  if (previous_ == &PresentedCertificate::OnVerify) previous_ = nullptr;
  loaded->peer->set_verify(ssl_context, loaded->peer->verify_mode(ssl_context), &PresentedCertificate::OnVerify);
  context_ = ssl_context;
  return true;
}

int PresentedCertificate::OnVerify(int preverified, void* store) {
  int (*previous)(int, void*) = nullptr;
  try {
    const LoadedPeer* loaded = Peer();
    const OpenSslPeer& api = *loaded->peer;
    void* ssl = api.store_ex_data(store, api.store_ssl_index());
    void* context = ssl != nullptr ? loaded->watch->context_of(ssl) : nullptr;
    auto* seen = context != nullptr
                     ? static_cast<PresentedCertificate*>(loaded->watch->get_ex_data(context, loaded->index))
                     : nullptr;
    if (seen != nullptr) previous = seen->previous_;
    // The certificate being verified is the server's own, whatever link of its chain is checked now.
    const void* certificate = api.store_certificate(store);
    if (seen != nullptr && seen->context_ == context && seen->facts_.subject.empty() && certificate != nullptr) {
      seen->facts_ = {NameText(api, api.subject_name(certificate)), NameText(api, api.issuer_name(certificate)),
                      TimeText(api, api.not_after(certificate))};
    }
  } catch (...) {
    // Not seeing it changes nothing else.
  }
  return previous != nullptr ? previous(preverified, store) : preverified;
}

}  // namespace net
