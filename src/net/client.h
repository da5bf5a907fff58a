// One HTTP GET with the client rules of this program's service requests:
// redirects followed by our own loop (at most 10 requests), header fields in
// a fixed order, gzip asked for and decoded, TLS 1.2+ verified against the
// system roots or SSL_CERT_FILE/SSL_CERT_DIR, HTTP/2 by ALPN, proxies from the
// environment, 30 s to connect, 10 s for the TLS handshake, TCP keep-alive
// every 30 s, no overall time limit, no cookies, no .netrc. Unless the request
// asks otherwise, the status code is never inspected (every final answer is
// delivered the same way) and reading has no time limit. A redirect's
// own content is never delivered; a short one is read and dropped so that the
// connection serves the next hop. A head whose Content-Length cannot frame
// the content fails the exchange before anything is delivered, and a request
// head larger than 1 MiB fails (kSend) before anything is sent; any smaller
// one goes out whole. An answer is whole only when its end is confirmed;
// anything less is a kReceive failure after the part delivered. On HTTP/1.x
// the head frames the content as libcurl reads it, each field line alone
// (continuation lines are not joined), and the end is confirmed by:
//  - a Content-Length, all of it read, unless a Transfer-Encoding line (any,
//    even an empty one) overrides it;
//  - the last chunk, when chunked (letter case aside, a whole element of the
//    list) is the final transfer coding; any other leaves the end to the close
//    (stricter than libcurl, which stops at a last chunk wherever chunked
//    stands in the list);
//  - a status without content (204, 304);
//  - the trailer of a gzip member, once at least one member ended whole;
//  - for an answer that the connection's close delimits, TLS close_notify from
//    the connection that carried it (never from an earlier hop's connection).
// On HTTP/2 the end is confirmed by:
//  - END_STREAM on the request's stream, seen (net/http2_stream_end.h), with
//    every DATA byte of the stream delivered: a GOAWAY, a close or a broken
//    connection after it changes nothing;
//  - else a Content-Length, all of it read (libcurl stops there, without
//    waiting for END_STREAM), or a status without content (204, 304);
// and a RST_STREAM, a connection error or a close before either is a failure.
// HTTP/2 is asked for only when its streams' ends can be seen; an HTTP/2
// answer whose stream went unseen is never whole.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

#include "net/observer.h"
#include "net/proxy.h"
#include "net/response_head.h"

namespace net {

// Receives the final answer: its head once, then its decoded content piece by piece.
class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  // An error stops the transfer before any content is read.
  [[nodiscard]] virtual base::Error Begin(const Response& head) = 0;
  // An error stops the transfer.
  [[nodiscard]] virtual base::Error Write(std::string_view piece) = 0;
  // Called exactly once on every way out of Get, failures included, before
  // the connection is released.
  virtual void End() {}
};

struct Request {
  std::string url;
  // Sent on the first request and repeated on every redirect hop. User-Agent
  // goes first, the others in alphabetical order of name together with
  // Referer; the client adds "Accept-Encoding: gzip" last and decodes gzip.
  std::vector<Field> fields;
  // Told what the request does as it goes, when set (see net/observer.h).
  Observer* observer = nullptr;
  // When set, a final answer with status 400 or more fails the request
  // (kSend, "status 404 Not Found", or "status 404" without a reason phrase)
  // before the sink sees it.
  bool fail_on_error_status = false;
  // When set, a request that receives no byte for this long once its
  // connection is ready fails with "no data for N s": kSend while the head
  // is awaited, kReceive after.
  std::optional<std::chrono::seconds> silence_limit;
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

// Fetches request.url and hands the final answer to the sink; nothing on success.
std::optional<Failure> Get(const Request& request, ResponseSink& sink,
                           const os::EnvLookup& env = os::ProcessEnvironment());

}  // namespace net
