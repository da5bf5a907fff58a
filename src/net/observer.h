// Facts about one GET as it runs, for whoever wants to see them (a trace).
// A request without an observer pays nothing for this: libcurl's debug
// callback and certificate collection are switched on only with one.
//
// Contract: texts reach the observer as they came, credentials included
// (the Proxy-Authorization field of a CONNECT, a Location with user
// information): the observer decides what it shows. Content never reaches
// it. Calls come on the caller's thread, during Get.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/proxy.h"
#include "net/tls_peer.h"
#include "net/trust_roots.h"
#include "net/url.h"

namespace net {

// The TLS session of a connection, as far as the loaded libraries tell.
struct TlsFacts {
  std::string version;  // "TLSv1.3"; empty when unknown
  std::string cipher;   // empty when unknown
  std::string alpn;     // the protocol the server chose; empty when none
  // Of the server's own certificate; empty when unknown.
  std::string subject;
  std::string issuer;
  std::string expiry;
};

// Why a TLS handshake with the server may have failed: whom it trusted, and
// what the server showed.
struct TlsFailureFacts {
  std::vector<RootSource> roots;  // in the order given; empty when none
  CertificateFacts presented;     // empty fields when no certificate came (or it could not be seen)
};

// How one request of a GET went, as the transport measured it.
struct TransferFacts {
  std::string ip;  // the address connected to (the proxy's when there is one); empty when none
  long port = 0;
  bool new_connection = false;      // false when an open connection was used again
  std::optional<TlsFacts> tls;      // set for a new TLS connection to the server
  std::uint64_t head_bytes = 0;     // bytes of answer heads
  std::uint64_t content_bytes = 0;  // content bytes as received (after chunked framing)
  std::uint64_t decoded_bytes = 0;  // content bytes delivered after decoding (0 for a redirect)
  // Microseconds from the start of the request to the end of each phase;
  // nothing when the request never got that far, or had no such phase (no
  // connection or handshake of its own on a reused connection, no handshake
  // without TLS).
  std::optional<std::int64_t> lookup;
  std::optional<std::int64_t> connect;
  std::optional<std::int64_t> handshake;
  std::optional<std::int64_t> first_byte;
  std::int64_t total = 0;
  // Set when a TLS handshake with the server began and the request failed before it was done.
  std::optional<TlsFailureFacts> tls_failure;
};

class Observer {
 public:
  virtual ~Observer() = default;
  // Request `number` (1 for the address asked for, then each redirect hop) to `url`.
  virtual void Requesting(int number, const Url& url) = 0;
  // The way the request goes: directly or through a proxy, and why; or why it may not go.
  virtual void Routed(const base::Result<ProxyChoice, ProxyRefusal>& route) = 0;
  // One line of a head sent, to the server or to a proxy, line end removed.
  virtual void SentLine(std::string_view line) = 0;
  // One line of a head received (interim, proxy and final heads alike), line end removed.
  virtual void ReceivedLine(std::string_view line) = 0;
  // The request is over, whatever its outcome.
  virtual void Transferred(const TransferFacts& facts) = 0;
  // The answer redirects to `next`, which is requested next.
  virtual void Redirected(const Url& next) = 0;
};

}  // namespace net
