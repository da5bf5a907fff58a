#include "helpers/trace.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "helpers/variables.h"
#include "net/url.h"
#include "text/ascii.h"
#include "text/quote.h"

namespace helpers {

namespace {

constexpr std::string_view kPrefix = "zelk-trace: ";
constexpr std::string_view kVariable = "ZELK_TRACE";
constexpr std::string_view kRedacted = "<redacted>";

// The trace's sink and writer, made once when ZELK_TRACE asks for them.
struct Tracing {
  // Declared before the trace, which holds a reference to it; members are destroyed in reverse
  // order, so the trace goes first.
  std::unique_ptr<os::TraceSink> sink;
  std::unique_ptr<Trace> trace;
  // Set only for "1" or "true"; it stays false for a path, whatever that path leads to.
  bool toStandardError = false;
};

Tracing& State() {
  static Tracing state;
  return state;
}

// Field names are compared as HTTP compares them: without letter case, and
// here also without blanks or tabs around them (which a lenient peer may
// still take for the field).
bool IsCredentialField(std::string_view name) {
  for (std::string_view secret : {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie", "Set-Cookie2"}) {
    if (text::EqualsIgnoringAsciiCase(name, secret)) return true;
  }
  return false;
}

bool IsAddressField(std::string_view name) {
  for (std::string_view field : {"Location", "Content-Location", "Referer"}) {
    if (text::EqualsIgnoringAsciiCase(name, field)) return true;
  }
  return false;
}

// The remainder is padded to three digits to keep its place value: 1005 microseconds gives
// "1.005ms", and 56 gives "0.056ms".
std::string Milliseconds(std::int64_t micros) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lldms", static_cast<long long>(micros / 1000),
                static_cast<long long>(micros % 1000));
  return text;
}

const char* SourceWords(config::Source source) {
  switch (source) {
    case config::Source::kFlag: return "flag";
    case config::Source::kEnvironment: return "variable";
    case config::Source::kFile: return "file";
    case config::Source::kDefault: return "default";
    case config::Source::kNone: break;
  }
  return "no source";
}

}  // namespace

void StartTrace(const os::EnvLookup& env) {
  static bool started = false;
  if (started) return;
  started = true;
  const char* value = env(kVariable.data());
  if (value == nullptr) return;
  std::string_view setting(value);
  const Switch on = ReadSwitch(setting);
  if (on == Switch::kOff) return;
  Tracing& state = State();
  if (on == Switch::kOn) {
    state.sink = std::make_unique<os::TraceSink>(STDERR_FILENO, std::string(kPrefix));
    state.toStandardError = true;
  } else if (setting.starts_with('/')) {
    auto sink = os::TraceSink::AppendToFile(value, std::string(kPrefix));
    if (!sink.ok()) return ReportIgnored(kPrefix, kVariable, setting, sink.error());
    state.sink = std::move(sink).value();
  } else {
    return ReportIgnored(kPrefix, kVariable, setting, "not 0, 1, false, true or an absolute path");
  }
  state.trace = std::make_unique<Trace>(*state.sink);
}

Trace* ActiveTrace() { return State().trace.get(); }

bool TracesToStandardError() { return State().toStandardError; }

void Trace::Fact(std::string_view fact) const { sink_.Line(fact); }

void Trace::Configuration(const config::Registry& settings, const base::Error& readError, bool named) const {
  const std::string& file = settings.ConfigFileUsed();
  std::string fact = "config: ";
  if (file.empty()) {
    fact += "no file found in";
    for (const std::string& directory : settings.ConfigPaths()) fact += " " + directory;
    fact += " (tried";
    for (const std::string& name : settings.SearchNames()) fact += " " + name;
    fact += ")";
    return Fact(fact);
  }
  fact += file;
  fact += named ? " (named by --config)" : " (found by the search, read as yaml)";
  if (readError) {
    fact += ": no values: " + *readError;
  } else {
    fact += ": " + std::to_string(settings.FileValues().size()) + " top-level keys";
  }
  Fact(fact);
}

void Trace::Options(const config::Registry& settings, std::span<const std::string_view> keys) const {
  for (std::string_view key : keys) {
    config::Resolved resolved = settings.Resolve(key);
    std::string fact = "option ";
    // Quoting keeps an empty or blank value visible in the line.
    fact.append(key).append(" = ").append(text::Quote(resolved.value)).append(" from ");
    fact += SourceWords(resolved.source);
    // The source is followed by where to find it: for the key "local-path", a flag adds
    // "--local-path", a variable adds "LOCAL-PATH", and a file adds its path.
    if (resolved.source == config::Source::kFlag) fact.append(" --").append(key);
    if (resolved.source == config::Source::kEnvironment) fact += " " + text::UpperAscii(key);
    if (resolved.source == config::Source::kFile) fact += " " + settings.ConfigFileUsed();
    Fact(fact);
  }
}

void Trace::Requesting(int number, const net::Url& url) {
  scheme_ = url.scheme;
  // A credential field that ended the previous request must not affect the first lines of this
  // one.
  sentRedacted_ = receivedRedacted_ = false;
  Fact("request " + std::to_string(number) + ": GET " + RedactedAddress(url.String()));
}

void Trace::Routed(const base::Result<net::ProxyChoice, net::ProxyRefusal>& route) {
  std::string fact = "route: ";
  if (!route.ok()) {
    fact += "refused: " + route.error().cause;
    if (!route.error().source.empty()) fact += " (from " + route.error().source + ")";
    return Fact(fact);
  }
  const net::ProxyChoice& proxy = *route;
  switch (proxy.reason) {
    case net::ProxyReason::kVariable:
      fact += "through proxy " + proxy.address + " from " + proxy.source;
      if (proxy.has_credentials) fact += ", credentials " + std::string(kRedacted);
      break;
    case net::ProxyReason::kLoopback: fact += "direct (loopback host)"; break;
    case net::ProxyReason::kNoProxy: fact += "direct (matched by " + proxy.source + ")"; break;
    case net::ProxyReason::kNoVariable:
      fact += scheme_ == "http" ? "direct (no HTTP_PROXY or http_proxy set)"
                                : "direct (no HTTPS_PROXY or https_proxy set)";
      break;
  }
  Fact(fact);
}

// Each direction has its own flag, so interleaved sent and received lines do not disturb each
// other's continuations.
void Trace::SentLine(std::string_view line) { Fact("> " + RedactedHeadLine(line, sentRedacted_)); }

void Trace::ReceivedLine(std::string_view line) { Fact("< " + RedactedHeadLine(line, receivedRedacted_)); }

void Trace::Transferred(const net::TransferFacts& facts) {
  if (facts.ip.empty()) {
    Fact("connection: none made");
  } else {
    Fact("connection: " + facts.ip + " port " + std::to_string(facts.port) +
         (facts.new_connection ? " (new)" : " (reused)"));
  }
  if (facts.tls) {
    const net::TlsFacts& tls = *facts.tls;
    auto known = [](const std::string& text) { return text.empty() ? std::string("unknown") : text; };
    Fact("tls: " + known(tls.version) + ", cipher " + known(tls.cipher) + ", ALPN " +
         (tls.alpn.empty() ? std::string("none") : tls.alpn));
    Fact("certificate: subject " + known(tls.subject) + "; issuer " + known(tls.issuer) + "; expires " +
         known(tls.expiry));
  }
  Fact("received: " + std::to_string(facts.head_bytes) + " head bytes, " + std::to_string(facts.content_bytes) +
       " content bytes, " + std::to_string(facts.decoded_bytes) + " after decoding");
  if (facts.tls_failure) {
    std::string roots = "trusted roots:";
    for (const net::RootSource& source : facts.tls_failure->roots) {
      roots += (roots.ends_with(':') ? " " : ", ") + source.path + (source.directory ? " (directory, " : " (file, ") +
               (source.variable.empty() ? std::string("the system's") : "from " + source.variable) +
               (source.usable ? ")" : ", nothing readable)");
    }
    Fact(roots.ends_with(':') ? roots + " none" : roots);
    const net::CertificateFacts& presented = facts.tls_failure->presented;
    Fact(presented.subject.empty() ? std::string("certificate presented: none seen")
                                   : "certificate presented: subject " + presented.subject + "; issuer " +
                                         presented.issuer + "; expires " + presented.expiry);
  }
  // A phase without a time was never reached, or had no part in this request.
  const bool reused = !facts.new_connection && !facts.ip.empty();
  auto phase = [&](const std::optional<std::int64_t>& micros, bool connectionPhase) {
    if (micros) return Milliseconds(*micros);
    return connectionPhase && reused ? std::string("none (reused connection)") : std::string("not reached");
  };
  Fact("timing: lookup " + phase(facts.lookup, true) + ", connect " + phase(facts.connect, true) + ", handshake " +
       (scheme_ == "http" ? std::string("none (no TLS)") : phase(facts.handshake, true)) + ", first byte " +
       phase(facts.first_byte, false) + ", total " + Milliseconds(facts.total));
}

void Trace::Redirected(const net::Url& next) { Fact("redirect: to " + RedactedAddress(next.String())); }

std::string RedactedHeadLine(std::string_view line, bool& continuesRedacted) {
  if (line.starts_with(' ') || line.starts_with('\t')) {
    return continuesRedacted ? " " + std::string(kRedacted) : std::string(line);
  }
  continuesRedacted = false;
  size_t colon = line.find(':');
  // A request or status line, or a pseudo-field of HTTP/2 (":path: /x").
  if (colon == std::string_view::npos || colon == 0) return std::string(line);
  const std::string_view name = line.substr(0, colon);
  const std::string_view trimmed = text::Trim(name);
  if (IsCredentialField(trimmed)) {
    continuesRedacted = true;
    return std::string(name) + ": " + std::string(kRedacted);
  }
  if (IsAddressField(trimmed)) return std::string(name) + ":" + RedactedAddress(line.substr(colon + 1));
  return std::string(line);
}

std::string RedactedAddress(std::string_view text) {
  return net::ReplaceUserinfo(text, [](std::string_view) { return std::string(kRedacted); });
}

}  // namespace helpers
