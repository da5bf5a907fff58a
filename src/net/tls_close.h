// Whether a server ended its TLS connection with close_notify: the only clean
// end of an answer that the connection's close delimits (HTTP/1.x without
// Content-Length or chunked coding), since a cut connection looks the same
// otherwise. Kept per connection: only the close_notify of the connection
// that carries the answer counts, never one that an earlier hop's connection
// (kept alive, then closed while another is in use) sends. Watches through
// OpenSSL, the TLS library libcurl is built on, looked up at run time once
// libcurl has loaded it.
#pragma once

#include <vector>

namespace net {

class TlsCloseWatch {
 public:
  TlsCloseWatch() = default;
  TlsCloseWatch(const TlsCloseWatch&) = delete;
  TlsCloseWatch& operator=(const TlsCloseWatch&) = delete;

  // Watches the connections made with `ssl_context` (an OpenSSL SSL_CTX;
  // libcurl makes one for each connection, a proxy's own TLS included),
  // forgetting whatever an earlier context at the same address saw. The watch
  // must outlive the context. False when OpenSSL cannot be reached: then
  // nothing is ever seen.
  bool Watch(void* ssl_context);
  // Names the connection (an OpenSSL SSL) that carries the answer now
  // arriving; nullptr when none is known, and then no close_notify counts.
  // What that connection sent before is forgotten.
  void Carrying(const void* ssl);
  // True when the connection that carries the answer sent close_notify since
  // it was named.
  bool close_notify() const;

 private:
  struct Seen {
    void* context;
    bool close_notify;
  };

  static void OnInfo(const void* ssl, int where, int value);

  std::vector<Seen> contexts_;    // every context watched: few, one per connection made
  const void* answer_ = nullptr;  // the context of the connection carrying the answer
};

}  // namespace net
