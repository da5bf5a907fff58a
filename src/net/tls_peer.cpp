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
      index = watch->newIndex(kCryptoExIndexSslCtx, 0, nullptr, nullptr, nullptr, nullptr);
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
  explicit Printed(const OpenSslPeer& api) : api_(api), bio_(api.newBio(api.memoryMethod())) {}
  ~Printed() {
    if (bio_ != nullptr) api_.freeBio(bio_);
  }
  Printed(const Printed&) = delete;
  Printed& operator=(const Printed&) = delete;
  void* bio() const { return bio_; }
  std::string text() const {
    char* data = nullptr;
    long size = bio_ != nullptr ? api_.bioControl(bio_, kBioControlInfo, 0, static_cast<void*>(&data)) : 0;
    return size > 0 && data != nullptr ? std::string(data, static_cast<std::size_t>(size)) : std::string();
  }

 private:
  const OpenSslPeer& api_;
  void* bio_;
};

std::string NameText(const OpenSslPeer& api, const void* name) {
  Printed printed(api);
  if (printed.bio() == nullptr || name == nullptr || api.printName(printed.bio(), name, 0, kNameOneLine) < 0) return {};
  return printed.text();
}

std::string TimeText(const OpenSslPeer& api, const void* time) {
  Printed printed(api);
  if (printed.bio() == nullptr || time == nullptr || api.printTime(printed.bio(), time) != 1) return {};
  return printed.text();
}

}  // namespace

bool PresentedCertificate::Watch(void* sslContext) {
  facts_ = {};
  const LoadedPeer* loaded = Peer();
  if (loaded == nullptr || sslContext == nullptr) return false;
  if (loaded->watch->setExData(sslContext, loaded->index, this) != 1) return false;
  // The mode stays what the HTTP layer chose, and its callback keeps the last word.
  previous_ = loaded->peer->verifyCallback(sslContext);
  if (previous_ == &PresentedCertificate::OnVerify) previous_ = nullptr;
  loaded->peer->setVerify(sslContext, loaded->peer->verifyMode(sslContext), &PresentedCertificate::OnVerify);
  context_ = sslContext;
  return true;
}

int PresentedCertificate::OnVerify(int preverified, void* store) {
  int (*previous)(int, void*) = nullptr;
  try {
    const LoadedPeer* loaded = Peer();
    const OpenSslPeer& api = *loaded->peer;
    void* ssl = api.storeExData(store, api.storeSslIndex());
    void* context = ssl != nullptr ? loaded->watch->contextOf(ssl) : nullptr;
    auto* seen = context != nullptr
                     ? static_cast<PresentedCertificate*>(loaded->watch->getExData(context, loaded->index))
                     : nullptr;
    if (seen != nullptr) previous = seen->previous_;
    // The certificate being verified is the server's own, whatever link of its chain is checked now.
    const void* certificate = api.storeCertificate(store);
    if (seen != nullptr && seen->context_ == context && seen->facts_.subject.empty() && certificate != nullptr) {
      seen->facts_ = {NameText(api, api.subjectName(certificate)), NameText(api, api.issuerName(certificate)),
                      TimeText(api, api.notAfter(certificate))};
    }
  } catch (...) {
    // Not seeing it changes nothing else.
  }
  return previous != nullptr ? previous(preverified, store) : preverified;
}

}  // namespace net
