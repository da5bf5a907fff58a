#include "net/client.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <strings.h>

#include "net/curl_api.h"
#include "net/gzip_decoder.h"
#include "net/http2_stream_end.h"
#include "net/openssl.h"
#include "net/response_head.h"
#include "net/tls_close.h"
#include "net/tls_peer.h"
#include "net/trust_roots.h"
#include "net/url.h"
#include "text/ascii.h"

namespace net {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxRequests = 10;
constexpr auto kConnectLimit = std::chrono::seconds(30);
constexpr auto kTlsHandshakeLimit = std::chrono::seconds(10);
// Outer bound of the whole connection phase (connect, proxy tunnel, TLS); the
// finer limits above are checked by the progress callback.
constexpr long kConnectionPhaseLimitMs = 100'000;
constexpr long kKeepAliveSeconds = 30;
constexpr long kReceiveBufferSize = 128L * 1024;
// libcurl sends at most twice its upload buffer of a request head over TLS
// and then waits for an answer that never comes, and builds no head larger
// than 1 MiB; a long address (a large filter) needs a larger buffer.
constexpr long kDefaultUploadBufferSize = 64L * 1024;
constexpr long kLargeUploadBufferSize = 512L * 1024;
constexpr long kMaxRequestHead = 1024L * 1024;
// At most this much of a redirect's content is read (and dropped) to keep its
// connection for the next hop, and for at most this long.
constexpr std::uint64_t kMaxDrained = std::uint64_t{16} * 1024;
constexpr auto kDrainLimit = std::chrono::seconds(1);

std::string GetMessage(const Url& url, std::string_view cause) {
  return "Get " + Quote(url.Redacted()) + ": " + std::string(cause);
}

// The OpenSSL session (SSL) of the transfer's connection to the server while
// the connection is the transfer's; nullptr otherwise.
const void* ServerSsl(const CurlEasy& easy) {
  curl_tlssessioninfo* session = nullptr;
  if (easy.Info(CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || session == nullptr ||
      session->backend != CURLSSLBACKEND_OPENSSL) {
    return nullptr;
  }
  return session->internals;
}

// Everything about one request and its answer, shared with libcurl's callbacks.
struct Exchange {
  ResponseSink* sink = nullptr;
  const CurlEasy* easy = nullptr;
  const Request* request = nullptr;
  Observer* observer = nullptr;
  std::uint64_t received = 0;   // content bytes as libcurl delivered them (before gzip decoding)
  std::uint64_t delivered = 0;  // content bytes handed to the sink
  bool https = false;
  // The TLS session to the server, read while the connection is the
  // transfer's (libcurl forgets it once the transfer is over).
  std::optional<TlsFacts> tls;
  TlsCloseWatch* close_watch = nullptr;
  // Sees the server's certificate, for an observer only.
  PresentedCertificate* presented = nullptr;
  // The roots trusted, told to an observer when the handshake fails.
  const std::vector<RootSource>* roots = nullptr;

  HeadReader reader;
  bool head_done = false;
  std::optional<std::uint64_t> length;  // the Content-Length that frames the final answer
  bool chunked = false;                 // the final answer's last transfer coding is chunked
  std::optional<std::string> location;  // set when the answer is a redirect to follow
  std::optional<Clock::time_point> drain_started;
  std::uint64_t drained = 0;

  // Set by a callback that stopped the transfer; kSend causes are wrapped
  // with the address by the caller.
  std::optional<Failure> failure;
  std::unique_ptr<GzipDecoder> gzip;

  Clock::time_point started = Clock::now();
  std::optional<Clock::time_point> tls_started;
  // When the first head (to a proxy or the server) went out; seen by an observer only.
  std::optional<Clock::time_point> first_head_sent;
  bool connection_ready = false;
  // When the last byte of the answer arrived (or the connection became
  // ready); kept only under a silence limit.
  Clock::time_point last_byte;
  std::string timeout;

  void Heard() {
    if (request->silence_limit) last_byte = Clock::now();
  }

  // Called when the final head has arrived; false stops the transfer.
  bool CompleteHead() {
    head_done = true;
    const Response& head = reader.head();
    if (request->fail_on_error_status && head.status >= 400) {
      std::string cause = "status " + std::to_string(head.status);
      if (!head.reason.empty()) cause += " " + head.reason;
      failure = Failure{Stage::kSend, std::move(cause)};
      return false;
    }
    base::Result<ContentPlan> planned = PlanContent(reader.head());
    if (!planned.ok()) {
      failure = Failure{Stage::kSend, std::move(planned).error()};
      return false;
    }
    ContentPlan& plan = *planned;
    length = plan.length;
    chunked = plan.chunked;
    if (plan.location) {
      location = std::move(plan.location);
      // A redirect's content is never delivered. A short one is read and
      // dropped so that the connection can serve the next hop; a long one is
      // not worth waiting for: the connection goes instead.
      drain_started = Clock::now();
      return !(plan.length && *plan.length > kMaxDrained);
    }
    // Only the close_notify of the connection that carries this answer can end it.
    if (https) close_watch->Carrying(ServerSsl(*easy));
    if (plan.gzip) {
      gzip = std::make_unique<GzipDecoder>([this](std::string_view piece) -> base::Error {
        if (auto error = sink->Write(piece)) {
          failure = Failure{Stage::kSinkWrite, *error};
          return error;
        }
        delivered += piece.size();
        return std::nullopt;
      });
    }
    if (auto error = sink->Begin(reader.head())) {
      failure = Failure{Stage::kSinkBegin, *error};
      return false;
    }
    return true;
  }

  bool TakeHeaderLine(std::string_view line) {
    Heard();
    if (head_done) return true;  // trailers
    return !reader.Take(line) || CompleteHead();
  }

  bool TakeContent(std::string_view piece) {
    Heard();
    if (!head_done && !CompleteHead()) return false;
    received += piece.size();
    if (location) {
      drained += piece.size();
      return drained <= kMaxDrained;
    }
    if (gzip) {
      if (auto error = gzip->Feed(piece)) {
        if (!failure) failure = Failure{Stage::kReceive, *error};
        return false;
      }
      return true;
    }
    if (auto error = sink->Write(piece)) {
      failure = Failure{Stage::kSinkWrite, *error};
      return false;
    }
    delivered += piece.size();
    return true;
  }

  // False when a connection-phase time limit, the silence limit, or the
  // time for dropping a redirect's content, has passed.
  bool WithinTimeLimits() {
    if (drain_started) return Clock::now() - *drain_started <= kDrainLimit;
    if (connection_ready) return WithinSilenceLimit();
    auto now = Clock::now();
    // libcurl's figures of the phases are asked for only when they matter:
    // to start a silence limit once the request is out, or once a phase's
    // own limit has passed (then the phase is over, or its time is up).
    const bool phase_limit_passed = tls_started ? now - *tls_started > kTlsHandshakeLimit
                                                : now - started > kConnectLimit;
    if (!request->silence_limit && !phase_limit_passed && !reader.saw_status_line()) return true;
    curl_off_t pretransfer = 0;
    easy->Info(CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    if (pretransfer > 0 || reader.saw_status_line()) {
      connection_ready = true;
      last_byte = now;
      return true;
    }
    if (!phase_limit_passed) return true;
    if (tls_started) {
      timeout = "TLS handshake timeout";
      return false;
    }
    curl_off_t connected = 0;
    easy->Info(CURLINFO_CONNECT_TIME_T, &connected);
    if (connected == 0) {
      timeout = "connect timeout";
      return false;
    }
    return true;
  }

  bool WithinSilenceLimit() {
    if (!request->silence_limit || Clock::now() - last_byte <= *request->silence_limit) return true;
    timeout = "no data for " + std::to_string(request->silence_limit->count()) + " s";
    return false;
  }
};

// Exceptions must not cross libcurl's C frames: one stops the transfer instead.
template <class Take>
size_t Guarded(Exchange* exchange, size_t length, Take take) noexcept {
  try {
    return take() ? length : 0;
  } catch (const std::exception& error) {
    if (!exchange->failure) exchange->failure = Failure{Stage::kReceive, error.what()};
  } catch (...) {
    if (!exchange->failure) exchange->failure = Failure{Stage::kReceive, "unexpected failure"};
  }
  return 0;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  size_t length = size * count;
  return Guarded(exchange, length, [&] { return exchange->TakeHeaderLine(std::string_view(data, length)); });
}

size_t OnContent(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  size_t length = size * count;
  return Guarded(exchange, length, [&] { return exchange->TakeContent(std::string_view(data, length)); });
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Exchange*>(user)->WithinTimeLimits() ? 0 : 1;
}

CURLcode OnTlsContext(CURL*, void* ssl_context, void* user) noexcept {
  auto* exchange = static_cast<Exchange*>(user);
  exchange->tls_started = Clock::now();
  try {
    exchange->close_watch->Watch(ssl_context);
  } catch (...) {
    // Unwatched, a connection's close never counts as a clean end.
  }
  if (exchange->presented != nullptr) exchange->presented->Watch(ssl_context);
  return CURLE_OK;
}

TlsFacts ReadTlsFacts(const CurlEasy& easy);

// Hands the lines of the heads libcurl sends and receives to the observer;
// installed only when there is one. Nothing else of the debug stream (texts,
// content, TLS records) goes anywhere.
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) noexcept {
  auto* exchange = static_cast<Exchange*>(user);
  // Outside a request (a connection closed when the handle goes) there is no exchange.
  if (exchange == nullptr || (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN)) return 0;
  try {
    std::string_view block(data, size);
    if (type == CURLINFO_HEADER_OUT && !exchange->first_head_sent) exchange->first_head_sent = Clock::now();
    // A request head to the server goes out once its TLS session is up.
    if (type == CURLINFO_HEADER_OUT && exchange->https && !exchange->tls && !block.starts_with("CONNECT ")) {
      exchange->tls = ReadTlsFacts(*exchange->easy);
    }
    while (!block.empty()) {
      size_t end = block.find('\n');
      std::string_view line = block.substr(0, end);
      block = end == std::string_view::npos ? std::string_view() : block.substr(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (line.empty()) continue;
      if (type == CURLINFO_HEADER_OUT) {
        exchange->observer->SentLine(line);
      } else {
        exchange->observer->ReceivedLine(line);
      }
    }
  } catch (...) {
    // A trace that cannot be written must not change the request.
  }
  return 0;
}

// Whether libcurl framed the answer by the Content-Length `length` (and so
// checked that all of it arrived), as it does only without Transfer-Encoding.
bool FramedByLength(const CurlEasy& easy, std::optional<std::uint64_t> length) {
  curl_off_t framed = -1;
  return length && easy.Info(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &framed) == CURLE_OK && framed >= 0 &&
         static_cast<std::uint64_t>(framed) == *length;
}

// Why an answer that libcurl delivered whole may yet have been cut short;
// nothing when its end is confirmed. libcurl ends an answer without a word
// when its connection closes or breaks, so the end is taken from the
// protocol. A Content-Length that framed the answer (which libcurl checks;
// never one a Transfer-Encoding overrides) or a status without content
// frames it by its head. On HTTP/2 the end is otherwise END_STREAM on the
// request's stream, observed (net/http2_stream_end.h): the connection's fate
// says nothing, and an answer whose stream went unobserved is never whole.
// On HTTP/1.x the trailer of a gzip member confirms it from within; an
// answer that the connection's close delimits ends cleanly only with TLS
// close_notify on the connection that carried it; the last chunk (which
// libcurl checks) ends a chunked one.
[[nodiscard]] base::Error UnconfirmedEnd(const CurlEasy& easy, const Exchange& exchange, const Http2StreamEnd& stream) {
  const int status = exchange.reader.head().status;
  const bool framed_by_head = FramedByLength(easy, exchange.length) || status == 204 || status == 304;
  long version = CURL_HTTP_VERSION_NONE;
  easy.Info(CURLINFO_HTTP_VERSION, &version);
  if (version == CURL_HTTP_VERSION_2_0) return stream.Unconfirmed(exchange.received, framed_by_head);
  if (framed_by_head || (exchange.gzip && exchange.gzip->MemberEnded())) return std::nullopt;
  if (!exchange.https || exchange.chunked || exchange.close_watch->close_notify()) return std::nullopt;
  // A Transfer-Encoding that does not end in chunked leaves the end to the
  // close, even where libcurl stopped at a last chunk.
  if (!exchange.reader.head().transfer_encodings.empty()) {
    return "Transfer-Encoding does not end in chunked, and no TLS close_notify ended the answer";
  }
  return "connection closed without TLS close_notify before the answer was seen to end";
}

// Header lines in the order the client sends them.
std::vector<std::string> HeaderLines(const std::vector<Field>& fields, const std::optional<std::string>& referer) {
  std::vector<Field> ordered = fields;
  if (referer) ordered.push_back(Field{"Referer", *referer});
  std::stable_sort(ordered.begin(), ordered.end(), [](const Field& a, const Field& b) {
    bool a_agent = text::EqualsIgnoringAsciiCase(a.name, "User-Agent");
    bool b_agent = text::EqualsIgnoringAsciiCase(b.name, "User-Agent");
    if (a_agent != b_agent) return a_agent;
    return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
  });
  std::vector<std::string> lines;
  bool has_accept = false;
  for (const Field& field : ordered) {
    has_accept = has_accept || text::EqualsIgnoringAsciiCase(field.name, "Accept");
    lines.push_back(field.name + ": " + field.value);
  }
  lines.push_back("Accept-Encoding: gzip");
  // Empty values remove fields libcurl would otherwise add.
  if (!has_accept) lines.push_back("Accept:");
  lines.push_back("Proxy-Connection:");
  return lines;
}

// At least the size of the request head for `address` on `host` with the
// header `lines`.
size_t RequestHeadBound(std::string_view address, std::string_view host, const std::vector<std::string>& lines) {
  size_t bound = address.size() + host.size() + 64;
  for (const std::string& line : lines) bound += line.size() + 2;
  return bound;
}

// Options that stay the same for every hop.
void SetFixedOptions(const CurlEasy& easy, char* error_buffer, const TrustRoots& roots) {
  easy.Set(CURLOPT_NOSIGNAL, 1L);
  easy.Set(CURLOPT_HTTPGET, 1L);
  easy.Set(CURLOPT_FOLLOWLOCATION, 0L);
  easy.Set(CURLOPT_PATH_AS_IS, 1L);
  easy.Set(CURLOPT_PROTOCOLS_STR, "http,https");
  easy.Set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
  easy.Set(CURLOPT_HTTP_TRANSFER_DECODING, 1L);
  easy.Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  easy.Set(CURLOPT_ERRORBUFFER, error_buffer);
  easy.Set(CURLOPT_BUFFERSIZE, kReceiveBufferSize);
  easy.Set(CURLOPT_CONNECTTIMEOUT_MS, kConnectionPhaseLimitMs);
  // A name lookup still running when a time limit stops the transfer is left
  // behind instead of waited for: the system resolver may take minutes.
  easy.Set(CURLOPT_QUICK_EXIT, 1L);
  easy.Set(CURLOPT_TCP_KEEPALIVE, 1L);
  easy.Set(CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
  easy.Set(CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
  easy.Set(CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  easy.Set(CURLOPT_NOPROGRESS, 0L);
  easy.Set(CURLOPT_XFERINFOFUNCTION, &OnProgress);
  easy.Set(CURLOPT_HEADERFUNCTION, &OnHeader);
  easy.Set(CURLOPT_WRITEFUNCTION, &OnContent);
  easy.Set(CURLOPT_SSL_CTX_FUNCTION, &OnTlsContext);
  easy.Set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  easy.Set(CURLOPT_SSL_VERIFYPEER, 1L);
  easy.Set(CURLOPT_SSL_VERIFYHOST, 2L);
  easy.Set(CURLOPT_PROXY_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  easy.Set(CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  easy.Set(CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  if (roots.replaces_bundle || roots.drops_default_bundle) {
    easy.Set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    easy.Set(CURLOPT_PROXY_CAINFO, static_cast<const char*>(nullptr));
  }
  if (roots.replaces_bundle) {
    // The TLS library never opens the files named in the environment itself.
    curl_blob blob{const_cast<char*>(roots.pem.data()), roots.pem.size(), CURL_BLOB_COPY};
    easy.Set(CURLOPT_CAINFO_BLOB, &blob);
    easy.Set(CURLOPT_PROXY_CAINFO_BLOB, &blob);
  }
  if (roots.replaces_directories) {
    easy.Set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    easy.Set(CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));
  }
}

// Options that let an observer see the exchange; set only when there is one.
void SetObserverOptions(const CurlEasy& easy) {
  easy.Set(CURLOPT_DEBUGFUNCTION, &OnDebug);
  easy.Set(CURLOPT_VERBOSE, 1L);
  easy.Set(CURLOPT_CERTINFO, 1L);
}

// The first value of `key` ("Subject", "Issuer", "Expire date") in the
// server certificate's description that libcurl collected.
std::string CertificateValue(const curl_certinfo* info, std::string_view key) {
  if (info == nullptr || info->num_of_certs < 1) return {};
  for (const curl_slist* item = info->certinfo[0]; item != nullptr; item = item->next) {
    std::string_view entry(item->data);
    if (entry.size() > key.size() && entry.starts_with(key) && entry[key.size()] == ':') {
      return std::string(entry.substr(key.size() + 1));
    }
  }
  return {};
}

TlsFacts ReadTlsFacts(const CurlEasy& easy) {
  TlsFacts tls;
  const OpenSslSession* queries = LoadOpenSslSession();
  if (const void* ssl = ServerSsl(easy); queries != nullptr && ssl != nullptr) {
    if (const char* version = queries->version(ssl)) tls.version = version;
    if (const void* cipher = queries->current_cipher(ssl)) {
      if (const char* name = queries->cipher_name(cipher)) tls.cipher = name;
    }
    const unsigned char* alpn = nullptr;
    unsigned length = 0;
    queries->alpn_selected(ssl, &alpn, &length);
    if (alpn != nullptr) tls.alpn.assign(reinterpret_cast<const char*>(alpn), length);
  }
  curl_certinfo* certificates = nullptr;
  if (easy.Info(CURLINFO_CERTINFO, &certificates) == CURLE_OK) {
    tls.subject = CertificateValue(certificates, "Subject");
    tls.issuer = CertificateValue(certificates, "Issuer");
    tls.expiry = CertificateValue(certificates, "Expire date");
  }
  return tls;
}

// What libcurl measured of the request just made.
TransferFacts ReadTransferFacts(const CurlEasy& easy, const Exchange& exchange) {
  TransferFacts facts;
  char* ip = nullptr;
  if (easy.Info(CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip != nullptr) facts.ip = ip;
  easy.Info(CURLINFO_PRIMARY_PORT, &facts.port);
  long connects = 0;
  easy.Info(CURLINFO_NUM_CONNECTS, &connects);
  facts.new_connection = connects > 0;
  if (facts.new_connection) facts.tls = exchange.tls;
  long head_bytes = 0;
  easy.Info(CURLINFO_HEADER_SIZE, &head_bytes);
  facts.head_bytes = static_cast<std::uint64_t>(head_bytes);
  curl_off_t value = 0;
  if (easy.Info(CURLINFO_SIZE_DOWNLOAD_T, &value) == CURLE_OK) facts.content_bytes = static_cast<std::uint64_t>(value);
  facts.decoded_bytes = exchange.delivered;
  const auto time = [&easy](CURLINFO info) -> std::int64_t {
    curl_off_t micros = 0;
    return easy.Info(info, &micros) == CURLE_OK ? static_cast<std::int64_t>(micros) : 0;
  };
  facts.total = time(CURLINFO_TOTAL_TIME_T);
  // A phase counts as reached when the transport timed it or a later step was seen.
  const bool answered = exchange.reader.saw_status_line();
  const bool handshake_done = exchange.https && (exchange.tls.has_value() || answered);
  std::int64_t connect = time(CURLINFO_CONNECT_TIME_T);
  // Through a proxy, a tunnel or handshake that fails leaves the connection
  // untimed: it was ready when the first head went out, or TLS began.
  if (std::optional<Clock::time_point> ready = exchange.first_head_sent ? exchange.first_head_sent
                                                                        : exchange.tls_started;
      connect == 0 && ready) {
    connect = std::chrono::duration_cast<std::chrono::microseconds>(*ready - exchange.started).count();
  }
  const bool connected = connect > 0 || !facts.ip.empty() || handshake_done || answered;
  const bool reused = !facts.new_connection && !facts.ip.empty();
  if (std::int64_t lookup = time(CURLINFO_NAMELOOKUP_TIME_T); lookup > 0 || (connected && !reused)) {
    facts.lookup = lookup;
  }
  // A connection used again had no connection or handshake of its own.
  if (!reused) {
    if (connected) facts.connect = connect;
    if (std::int64_t handshake = time(CURLINFO_APPCONNECT_TIME_T); handshake > 0 || handshake_done) {
      facts.handshake = handshake;
    }
  }
  if (std::int64_t first_byte = time(CURLINFO_STARTTRANSFER_TIME_T); first_byte > 0 || answered) {
    facts.first_byte = first_byte;
  }
  return facts;
}

// The bundle and directory libcurl trusts when told nothing else.
DefaultRoots LibraryDefaultRoots(const CurlEasy& easy) {
  DefaultRoots defaults;
  for (auto [info, out] :
       {std::pair{CURLINFO_CAINFO, &defaults.bundle}, std::pair{CURLINFO_CAPATH, &defaults.directory}}) {
    char* value = nullptr;
    if (easy.Info(info, &value) == CURLE_OK && value != nullptr) *out = value;
  }
  return defaults;
}

// Removes a proxy's credentials from a cause text, should the library ever show them.
std::string WithoutCredentials(std::string text, const ProxyChoice& proxy) {
  if (!proxy.has_credentials) return text;
  for (const std::string& secret : {proxy.username + ":" + proxy.password, proxy.password}) {
    if (secret.size() < 3) continue;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
      text.replace(at, secret.size(), "***");
    }
  }
  return text;
}

struct HopResult {
  std::optional<Failure> failure;
  std::optional<std::string> location;  // set when the answer is a redirect to follow
};

// A hop that ended in `failure`.
HopResult Failed(Failure failure) { return {std::move(failure), std::nullopt}; }

// A failure to send (or to set up) the request to `url`: its cause with the address.
Failure SendFailure(const Url& url, std::string_view cause) { return Failure{Stage::kSend, GetMessage(url, cause)}; }

// One GET: what stays the same across its hops (libcurl, the easy handle and
// its error buffer, the sink, the environment, the observer, the close watch,
// the certificate seen, the trust roots, the request's fields), taken once;
// each hop is one request.
class Transfer {
 public:
  // Check ok() before the first hop. The collaborators must outlive the transfer.
  Transfer(const CurlApi& api, const Request& request, ResponseSink& sink, const os::EnvLookup& env)
      : api_(api), request_(request), sink_(sink), env_(env), observer_(request.observer), easy_(api) {
    if (easy_.get() == nullptr) return;
    roots_ = TrustRootsFromEnvironment(env_, LibraryDefaultRoots(easy_));
    SetFixedOptions(easy_, error_buffer_.data(), roots_);
    if (observer_ != nullptr) SetObserverOptions(easy_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Whether libcurl gave a handle to transfer with.
  bool ok() const { return easy_.get() != nullptr; }

  // Requests `url`, sending `referer`: the failure, or the redirect to follow
  // (neither: the answer went to the sink whole). A send failure, and only
  // one, carries the address.
  HopResult Hop(const Url& url, const std::optional<std::string>& referer) {
    HopResult result = Exchanged(url, referer);
    if (result.failure && result.failure->stage == Stage::kSend) {
      result.failure->message = GetMessage(url, result.failure->message);
    }
    return result;
  }

 private:
  // Route, prepare, perform, outcome; send failures without the address.
  HopResult Exchanged(const Url& url, const std::optional<std::string>& referer) {
    const base::Result<ProxyChoice> route = Route(url);
    if (!route.ok()) return Failed(Failure{Stage::kSend, route.error()});
    const ProxyChoice& proxy = *route;
    CurlHeaderList headers(api_);
    Exchange exchange;
    if (base::Error cause = Prepare(url, referer, proxy, headers, exchange)) {
      return Failed(Failure{Stage::kSend, *cause});
    }
    Http2StreamEnd stream_end;
    const CURLcode code = api_.easy_perform(easy_.get());
    easy_.Set(CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    if (observer_ != nullptr) Report(code, exchange);
    return Outcome(code, proxy, exchange, stream_end);
  }

  // The way to `url`: the proxy, or direct; told to the observer. The error
  // is the cause: a scheme or address that cannot be requested, or a refused proxy.
  base::Result<ProxyChoice> Route(const Url& url) const {
    if (url.scheme != "http" && url.scheme != "https") {
      return base::Fail("unsupported protocol scheme " + Quote(url.scheme));
    }
    if (!url.has_authority || url.host.empty()) return base::Fail(std::string("no Host in request URL"));
    base::Result<ProxyChoice, ProxyRefusal> route = ChooseProxy(url, env_);
    if (observer_ != nullptr) observer_->Routed(route);
    if (!route.ok()) return base::Fail(std::move(route.error().cause));
    return std::move(route).value();
  }

  // Makes `headers`, wires `exchange` to this transfer and sets the hop's
  // options; the cause when the request cannot be made.
  base::Error Prepare(const Url& url, const std::optional<std::string>& referer, const ProxyChoice& proxy,
                      CurlHeaderList& headers, Exchange& exchange) {
    const std::vector<std::string> lines = HeaderLines(request_.fields, referer);
    for (const std::string& line : lines) {
      if (!headers.Append(line)) return "out of memory";
    }
    const std::string address = url.RequestAddress();
    exchange.sink = &sink_;
    exchange.easy = &easy_;
    exchange.request = &request_;
    exchange.observer = observer_;
    exchange.https = url.scheme == "https";
    exchange.close_watch = &close_watch_;
    close_watch_.Carrying(nullptr);
    const long head_bound = static_cast<long>(RequestHeadBound(address, url.host, lines));
    if (head_bound > kMaxRequestHead) {
      return "request head of about " + std::to_string(head_bound) + " bytes is larger than the " +
             std::to_string(kMaxRequestHead) + " bytes allowed";
    }
    easy_.Set(CURLOPT_UPLOAD_BUFFERSIZE,
              head_bound > kDefaultUploadBufferSize ? kLargeUploadBufferSize : kDefaultUploadBufferSize);
    exchange.presented = observer_ != nullptr ? &presented_ : nullptr;

    easy_.Set(CURLOPT_URL, address.c_str());
    easy_.Set(CURLOPT_HTTPHEADER, headers.get());
    easy_.Set(CURLOPT_HTTP_VERSION,
              static_cast<long>(url.scheme == "https" && api_.http2 ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_1));
    easy_.Set(CURLOPT_PROXY, proxy.address.c_str());
    // The choice above is final: libcurl must not apply NO_PROXY by its own rules.
    easy_.Set(CURLOPT_NOPROXY, "");
    easy_.Set(CURLOPT_PROXYUSERNAME, proxy.has_credentials ? proxy.username.c_str() : nullptr);
    easy_.Set(CURLOPT_PROXYPASSWORD, proxy.has_credentials ? proxy.password.c_str() : nullptr);
    easy_.Set(CURLOPT_HEADERDATA, &exchange);
    easy_.Set(CURLOPT_WRITEDATA, &exchange);
    easy_.Set(CURLOPT_XFERINFODATA, &exchange);
    easy_.Set(CURLOPT_SSL_CTX_DATA, &exchange);
    if (observer_ != nullptr) easy_.Set(CURLOPT_DEBUGDATA, &exchange);
    error_buffer_[0] = '\0';
    return std::nullopt;
  }

  // Tells the observer what the request just made measured.
  void Report(CURLcode code, const Exchange& exchange) {
    easy_.Set(CURLOPT_DEBUGDATA, static_cast<void*>(nullptr));
    TransferFacts facts = ReadTransferFacts(easy_, exchange);
    // A handshake begun, no request sent after it, and the transfer over without an answer.
    bool failed = code != CURLE_OK || exchange.failure.has_value();
    if (failed && exchange.https && exchange.tls_started && !exchange.tls && !exchange.reader.saw_status_line()) {
      facts.tls_failure = TlsFailureFacts{roots_.sources, presented_.facts()};
    }
    observer_->Transferred(facts);
  }

  // What the request that libcurl ended with `code` came to.
  HopResult Outcome(CURLcode code, const ProxyChoice& proxy, Exchange& exchange, const Http2StreamEnd& stream_end) {
    if (exchange.location) return {std::nullopt, exchange.location};
    if (exchange.failure) {
      // A failure before the head was complete belongs to the exchange, not to the content.
      if (exchange.failure->stage == Stage::kReceive && !exchange.head_done) exchange.failure->stage = Stage::kSend;
      return {exchange.failure, std::nullopt};
    }
    if (code != CURLE_OK) {
      std::string cause = !exchange.timeout.empty()  ? exchange.timeout
                          : error_buffer_[0] != '\0' ? std::string(error_buffer_.data())
                                                     : std::string(api_.easy_strerror(code));
      return Failed(
          Failure{exchange.head_done ? Stage::kReceive : Stage::kSend, WithoutCredentials(std::move(cause), proxy)});
    }
    if (!exchange.head_done && !exchange.CompleteHead()) return {exchange.failure, exchange.location};
    if (exchange.location) return {std::nullopt, exchange.location};
    if (exchange.gzip) {
      if (base::Error error = exchange.gzip->Finish()) return Failed(Failure{Stage::kReceive, *error});
    }
    if (base::Error cause = UnconfirmedEnd(easy_, exchange, stream_end)) {
      return Failed(Failure{Stage::kReceive, *cause});
    }
    return {};
  }

  const CurlApi& api_;
  const Request& request_;
  ResponseSink& sink_;
  const os::EnvLookup& env_;
  Observer* observer_;
  // Declared before the handle, so that they outlive the connections they watch.
  TlsCloseWatch close_watch_;
  PresentedCertificate presented_;
  CurlEasy easy_;
  std::array<char, CURL_ERROR_SIZE + 1> error_buffer_{};
  TrustRoots roots_;
};

// Ends a request: the sink learns it is over, then the failure (if any) goes back.
std::optional<Failure> Over(ResponseSink& sink, std::optional<Failure> failure) {
  sink.End();
  return failure;
}

}  // namespace

std::optional<Failure> Get(const Request& request, ResponseSink& sink, const os::EnvLookup& env) {
  base::Result<Url> parsed = ParseUrl(request.url);
  if (!parsed.ok())
    return Over(sink, Failure{Stage::kSetup, "parse " + Quote(RedactPasswords(request.url)) + ": " + parsed.error()});
  Url url = std::move(parsed).value();

  const base::Result<const CurlApi*> loaded = LoadCurl();
  if (!loaded.ok()) return Over(sink, SendFailure(url, loaded.error()));
  Transfer transfer(**loaded, request, sink, env);
  if (!transfer.ok()) return Over(sink, SendFailure(url, "cannot create a transfer"));

  std::optional<std::string> referer;
  for (int made = 1;; ++made) {
    if (request.observer != nullptr) request.observer->Requesting(made, url);
    HopResult hop = transfer.Hop(url, referer);
    if (hop.failure || !hop.location) return Over(sink, hop.failure);

    base::Result<Url> reference = ParseUrl(*hop.location);
    if (!reference.ok()) {
      return Over(sink, SendFailure(url, "failed to parse Location header " + Quote(RedactPasswords(*hop.location)) +
                                             ": " + reference.error()));
    }
    Url next = ResolveReference(url, *reference);
    if (made >= kMaxRequests) return Over(sink, SendFailure(next, "stopped after 10 redirects"));
    if (request.observer != nullptr) request.observer->Redirected(next);
    // No Referer when a hop leaves https for http.
    if (url.scheme == "https" && next.scheme == "http") {
      referer.reset();
    } else {
      referer = url.Referer();
    }
    url = std::move(next);
  }
}

}  // namespace net
