// The certificate a server presents in a TLS handshake, seen while OpenSSL
// verifies it, so that it can be told even when it is refused (the TLS
// library forgets a refused connection at once). Seeing changes nothing:
// the verification's verdict is passed on as it is, through the callback
// the HTTP layer installed, if it installed one.
#pragma once

#include <string>

namespace net {

// The fields of a certificate, in the TLS library's one-line form.
struct CertificateFacts {
  std::string subject;  // "CN = host"; empty when none was presented
  std::string issuer;
  std::string expiry;  // "Feb  2 05:14:37 2027 GMT"
};

class PresentedCertificate {
 public:
  PresentedCertificate() = default;
  PresentedCertificate(const PresentedCertificate&) = delete;
  PresentedCertificate& operator=(const PresentedCertificate&) = delete;

  // Watches the handshakes made with `ssl_context` (an OpenSSL SSL_CTX)
  // instead of any watched before, forgetting what was seen. The watch must
  // outlive the context. False when OpenSSL cannot be reached.
  bool Watch(void* ssl_context);
  // The server's own certificate of the last watched handshake, when one came.
  const CertificateFacts& facts() const { return facts_; }

 private:
  static int OnVerify(int preverified, void* store);

  void* context_ = nullptr;
  int (*previous_)(int preverified, void* store) = nullptr;  // the context's callback before ours
  CertificateFacts facts_;
};

}  // namespace net
