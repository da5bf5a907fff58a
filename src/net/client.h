// One HTTP GET with the client rules of this program's service requests:
// redirects followed by our own loop (at most 10 requests), header fields in
// a fixed order, gzip asked for and decoded, TLS 1.2+ verified against the
// system roots or SSL_CERT_FILE/SSL_CERT_DIR, HTTP/2 by ALPN, proxies from the
// environment, 30 s to connect, 10 s for the TLS handshake, TCP keep-alive
// every 30 s, no overall time limit, no cookies, no .netrc. The status code is
// never inspected: every final answer is delivered the same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/proxy.h"

namespace net {

struct Field {
  std::string name;
  std::string value;
};

// The head of the final answer.
struct Response {
  int status = 0;
  std::vector<Field> fields;  // in arrival order, values without surrounding blanks

  // The first value of the field, its name matched without letter case.
  std::optional<std::string_view> Get(std::string_view name) const;
};

// Receives the final answer: its head once, then its decoded content piece by piece.
class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  // An error stops the transfer before any content is read.
  virtual std::optional<std::string> Begin(const Response& head) = 0;
  // An error stops the transfer.
  virtual std::optional<std::string> Write(std::string_view piece) = 0;
  // Called once when the request is over, before the connection is released.
  virtual void End() {}
};

struct Request {
  std::string url;
  // Sent on the first request and repeated on every redirect hop. User-Agent
  // goes first, the others in alphabetical order of name together with
  // Referer; the client adds "Accept-Encoding: gzip" last and decodes gzip.
  std::vector<Field> fields;
};

enum class Stage {
  kSetup,      // the address cannot be parsed
  kSend,       // connecting, TLS, the exchange or a redirect failed
  kReceive,    // reading the content failed (including damaged gzip)
  kSinkBegin,  // the sink refused the head
  kSinkWrite,  // the sink failed to take a piece
};

struct Failure {
  Stage stage;
  // kSetup: `parse "URL": cause`; kSend: `Get "URL": cause`; otherwise the cause.
  std::string message;
};

// The process environment.
EnvLookup ProcessEnvironment();

// Fetches request.url and hands the final answer to the sink; nothing on success.
std::optional<Failure> Get(const Request& request, ResponseSink& sink,
                           const EnvLookup& env = ProcessEnvironment());

}  // namespace net
