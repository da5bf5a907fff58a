// Choosing the proxy for one request from the environment:
// HTTPS_PROXY/https_proxy for https addresses, HTTP_PROXY/http_proxy for http
// addresses (refused when REQUEST_METHOD is set, even to the empty text, as
// under CGI), NO_PROXY/no_proxy for the hosts reached directly, and localhost
// and loopback always direct.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "net/url.h"
#include "os/environment.h"

namespace net {

// Why a request goes the way it does.
enum class ProxyReason {
  kNoVariable,  // direct: no proxy variable for the scheme is set
  kLoopback,    // direct: localhost or a loopback address
  kNoProxy,     // direct: a NO_PROXY entry matched
  kVariable,    // through the proxy a variable names
};

struct ProxyChoice {
  // Empty: connect directly. Otherwise "scheme://host:port", without credentials.
  std::string address;
  ProxyReason reason = ProxyReason::kNoVariable;
  // kVariable: the variable's name; kNoProxy: the variable's name, "=" and
  // the entry that matched.
  std::string source;
  bool has_credentials = false;
  std::string username;  // percent-decoded
  std::string password;  // percent-decoded
};

// Why a request may not go out at all.
struct ProxyRefusal {
  std::string cause;   // what the request fails with; it never shows credentials
  std::string source;  // the variable whose value was refused, or empty
};

// The proxy for a request to `target`, chosen by the variables `env` reads.
base::Result<ProxyChoice, ProxyRefusal> ChooseProxy(const Url& target, const os::EnvLookup& env);

// True when a NO_PROXY list sends a request to `host` and `port` directly.
// Entries: "*", host names (with or without a leading "." or "*."), IP
// addresses, CIDR ranges, each optionally with ":port".
bool BypassedByNoProxy(std::string_view host, std::string_view port, std::string_view no_proxy);

// The first entry of a NO_PROXY list that sends a request to `host` and
// `port` directly, trimmed and in lower case; nothing when none does.
std::optional<std::string> NoProxyMatch(std::string_view host, std::string_view port, std::string_view no_proxy);

// True for "localhost" and loopback IP addresses.
bool IsLoopbackHost(std::string_view host);

}  // namespace net
