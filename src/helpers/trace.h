// The trace of a run, asked for by the variable ZELK_TRACE: unset, empty,
// "0" or "false", there is none and nothing changes; "1" or "true" (letter
// case aside), it goes to standard error; an absolute path, it is appended to
// that file (created with mode 0600; an existing one only when it is the
// running user's own, os/trace_sink.h). Any other value, or a file that
// cannot be opened or is refused, is reported once on standard error
// ("zelk-trace: " and why) and the run goes on untraced.
//
// Every line starts "zelk-trace: +N.NNNms " and tells one fact: the
// configuration file and each option's source, then for each request the
// address, the route (proxy or direct, and why), the head lines sent and
// received, the connection, TLS and certificate, the byte counts and the
// timings, each redirect, and the saved path or the failure. Credentials
// never appear: the values of Authorization, Proxy-Authorization, Cookie,
// Set-Cookie and Set-Cookie2 fields (names compared without letter case and
// blanks around them), their continuation lines, and the user information
// of addresses are written "<redacted>"; content never appears; control
// characters are escaped.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/registry.h"
#include "net/observer.h"
#include "os/environment.h"
#include "os/trace_sink.h"

namespace helpers {

class Trace;

// Reads ZELK_TRACE from `env` and starts the trace it asks for; later calls do nothing.
void StartTrace(const os::EnvLookup& env);

// The run's trace, or nullptr when there is none.
Trace* ActiveTrace();

// Whether the run's trace goes to standard error (where a redrawn progress
// line would garble its lines).
bool TracesToStandardError();

// Writes a run's facts as trace lines.
class Trace final : public net::Observer {
 public:
  explicit Trace(os::TraceSink& sink) : sink_(sink) {}

  // Writes one fact.
  void Fact(std::string_view fact) const;

  // The configuration file chosen, or none and why; `readError` is what
  // reading it gave, `named` whether --config named it.
  void Configuration(const config::Registry& settings, const base::Error& readError, bool named) const;
  // Each key's value and the source that gave it.
  void Options(const config::Registry& settings, std::span<const std::string_view> keys) const;

  void Requesting(int number, const net::Url& url) override;
  void Routed(const base::Result<net::ProxyChoice, net::ProxyRefusal>& route) override;
  void SentLine(std::string_view line) override;
  void ReceivedLine(std::string_view line) override;
  void Transferred(const net::TransferFacts& facts) override;
  void Redirected(const net::Url& next) override;

 private:
  os::TraceSink& sink_;
  std::string scheme_;  // of the request under way
  // Whether the last field line sent or received had its value redacted, so
  // that its continuation lines are too.
  bool sentRedacted_ = false;
  bool receivedRedacted_ = false;
};

// `line`, a head line, as a trace shows it: credential values redacted, the
// user information of addresses in Location, Content-Location and Referer
// values redacted. `continuesRedacted` says whether a continuation line
// belongs to a redacted field, and is updated for the next line.
std::string RedactedHeadLine(std::string_view line, bool& continuesRedacted);

// `text` with the user information of each address in it (what comes
// before the last "@" of the part after "//" that ends at "/", "?" or "#")
// written "<redacted>". It may hide more than that, never less.
std::string RedactedAddress(std::string_view text);

}  // namespace helpers
