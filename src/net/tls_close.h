// Whether a server ended its TLS connection with close_notify: the only clean
// end of an answer that the connection's close delimits (HTTP/1.x without
// Content-Length or chunked coding), since a cut connection looks the same
// otherwise. Watches through OpenSSL, the TLS library libcurl is built on,
// looked up at run time once libcurl has loaded it.
#pragma once

namespace net {

class TlsCloseWatch {
 public:
  TlsCloseWatch() = default;
  TlsCloseWatch(const TlsCloseWatch&) = delete;
  TlsCloseWatch& operator=(const TlsCloseWatch&) = delete;

  // Watches the connections made with `sslContext` (an OpenSSL SSL_CTX)
  // instead of any watched before: the last context made is the server's, a
  // proxy's own TLS coming first. The watch must outlive the context. False
  // when OpenSSL cannot be reached: then nothing is ever seen.
  bool Watch(void* sslContext);
  // Forgets what was seen, before a new answer.
  void Reset() { closeNotify_ = false; }
  // True when the watched server sent close_notify since the last Reset.
  bool closeNotify() const { return closeNotify_; }

 private:
  static void OnInfo(const void* ssl, int where, int value);

  void* context_ = nullptr;
  bool closeNotify_ = false;
};

}  // namespace net
