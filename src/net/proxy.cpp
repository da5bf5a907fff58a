/*
 * Decides whether a request goes directly or through a proxy named in the environment. ChooseProxy
 * tries the loopback rule, then the NO_PROXY list, then the variable for the target's scheme,
 * whose value is parsed into an address and credentials. Hosts are compared as addresses where
 * they parse as such, in one 16-byte form, so different spellings of an address match; otherwise
 * they are compared as lower-case names. Nothing is kept between calls: the environment is read
 * anew through the lookup passed in.
 */
#include "net/proxy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <utility>

#include "text/ascii.h"

namespace net {

namespace {

// An IPv4 or IPv6 address as 16 bytes (IPv4 mapped into IPv6, however written).
struct IpAddress {
  std::array<unsigned char, 16> bytes{};
  bool v4 = false;
};

// Accepts an address with or without brackets. Nothing comes back for any other text, which
// callers then treat as a host name.
std::optional<IpAddress> ParseIp(std::string_view text) {
  std::string s(text);
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  IpAddress ip;
  in_addr v4{};
  if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    ip.v4 = true;
    ip.bytes[10] = ip.bytes[11] = 0xff;
    std::memcpy(ip.bytes.data() + 12, &v4, 4);
    return ip;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
    std::memcpy(ip.bytes.data(), &v6, 16);
    // "::ffff:a.b.c.d" is the IPv4 address a.b.c.d written in IPv6 form.
    static constexpr std::array<unsigned char, 12> kV4Mapped{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    ip.v4 = std::equal(kV4Mapped.begin(), kV4Mapped.end(), ip.bytes.begin());
    return ip;
  }
  return std::nullopt;
}

// Compares the leading `prefix_bits` bits, at most 128; with 0, every address is in range. Bits
// count from the top of each byte: bit 9 is in byte 1 under mask 0x40.
bool InRange(const IpAddress& ip, const IpAddress& network, int prefix_bits) {
  for (int bit = 0; bit < prefix_bits; ++bit) {
    int byte = bit / 8;
    int mask = 0x80 >> (bit % 8);
    if ((ip.bytes[byte] & mask) != (network.bytes[byte] & mask)) return false;
  }
  return true;
}

// The first of the two variables that is set and not empty; `name` tells which.
std::string FirstSet(const os::EnvLookup& env, const char* upper, const char* lower, const char** name = nullptr) {
  // The upper-case name wins, but an empty value there falls through to the lower-case one. When
  // neither counts, `name` is left untouched, so it may be used only if the result is not empty.
  for (const char* candidate : {upper, lower}) {
    const char* value = env(candidate);
    if (value != nullptr && *value != '\0') {
      if (name != nullptr) *name = candidate;
      return value;
    }
  }
  return {};
}

// Splits "host:port" or "[v6]:port"; the port is empty when there is none.
void SplitHostPort(std::string_view entry, std::string_view& host, std::string_view& port) {
  host = entry;
  port = {};
  if (!entry.empty() && entry[0] == '[') {
    size_t close = entry.find(']');
    if (close != std::string_view::npos && close + 1 < entry.size() && entry[close + 1] == ':') {
      host = entry.substr(0, close + 1);
      port = entry.substr(close + 2);
    }
    // A bracketed entry without a port stays whole, brackets included; ParseIp strips them later.
    return;
  }
  size_t colon = entry.rfind(':');
  // Only a single colon separates a port. An entry with several, such as "fe80::1", is a bare IPv6
  // address and stays whole.
  if (colon != std::string_view::npos && entry.find(':') == colon) {
    host = entry.substr(0, colon);
    port = entry.substr(colon + 1);
  }
}

// Expects `entry` trimmed and in lower case, and `host` in lower case without brackets, as
// NoProxyMatch prepares them.
bool MatchesEntry(std::string_view entry, const std::string& host, std::string_view port,
                  const std::optional<IpAddress>& host_ip) {
  if (size_t slash = entry.find('/'); slash != std::string_view::npos) {
    auto network = ParseIp(entry.substr(0, slash));
    std::string bits_text(entry.substr(slash + 1));
    // With one to three characters, all digits as checked below, std::stoi can neither throw nor
    // overflow.
    if (!network || !host_ip || bits_text.empty() || bits_text.size() > 3) return false;
    for (char c : bits_text) {
      if (!text::IsDigit(c)) return false;
    }
    int bits = std::stoi(bits_text);
    int max_bits = network->v4 ? 32 : 128;
    if (bits > max_bits) return false;
    // Without this, "::/0" would take in every IPv4 host as well, since those are stored in IPv6
    // form.
    if (network->v4 != host_ip->v4) return false;
    return InRange(*host_ip, *network, network->v4 ? bits + 96 : bits);
  }
  std::string_view entry_host;
  std::string_view entry_port;
  SplitHostPort(entry, entry_host, entry_port);
  // An entry without a port covers all ports.
  if (!entry_port.empty() && entry_port != port) return false;
  if (auto entry_ip = ParseIp(entry_host)) {
    return host_ip && host_ip->bytes == entry_ip->bytes;
  }
  // "*.example.com" becomes ".example.com", which matches "a.example.com" but not "example.com"
  // itself.
  if (entry_host.starts_with("*.")) entry_host.remove_prefix(1);
  if (entry_host.empty()) return false;
  if (entry_host[0] == '.') return host.ends_with(entry_host);
  // "example.com" matches itself and "a.example.com", but not "myexample.com", where no dot
  // precedes the suffix. The size check keeps the index from going below zero.
  return host == entry_host || (host.size() > entry_host.size() && host.ends_with(entry_host) &&
                                host[host.size() - entry_host.size() - 1] == '.');
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A percent sign without two hex digits after it is kept as it stands: "p%40ss" gives "p@ss",
    // while "50%" stays "50%".
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Reads a proxy variable's value; "host:port" without a scheme means http.
// The error is the cause of a refusal.
base::Result<ProxyChoice> ParseProxy(const std::string& value) {
  // A bare "proxy:3128" may itself parse as a URL whose scheme is "proxy", so this first result
  // counts only with an authority and a host.
  base::Result<Url> parsed = ParseUrl(value);
  bool usable = parsed.ok() && parsed->has_authority && !parsed->host.empty();
  // Only a value without "://" is read as a bare "host:port".
  if (value.find("://") == std::string::npos) {
    base::Result<Url> with_scheme = ParseUrl("http://" + value);
    if (with_scheme.ok() && !with_scheme->host.empty()) {
      parsed = std::move(with_scheme);
      usable = true;
    }
  }
  // The message leaves the value out, as it may contain a password.
  if (!usable) return base::Fail("invalid proxy address");
  const Url& proxy = *parsed;
  std::string scheme = proxy.scheme;
  if (scheme != "http" && scheme != "https" && scheme != "socks5" && scheme != "socks5h") {
    return base::Fail("unsupported proxy scheme " + Quote(scheme));
  }
  ProxyChoice choice;
  std::string port = proxy.port;
  if (port.empty()) port = scheme == "http" ? "80" : scheme == "https" ? "443" : "1080";
  // The proxy resolves host names for socks5, as for an HTTP proxy.
  if (scheme == "socks5") scheme = "socks5h";
  choice.address = scheme + "://" + proxy.host + ":" + port;
  if (proxy.has_userinfo) {
    choice.has_credentials = true;
    std::string_view userinfo = proxy.userinfo;
    // The split comes before decoding and at the first colon: "user:a:b" gives the password "a:b",
    // and an escaped colon in the user name does not end it.
    size_t colon = userinfo.find(':');
    choice.username = PercentDecode(userinfo.substr(0, colon));
    if (colon != std::string_view::npos) choice.password = PercentDecode(userinfo.substr(colon + 1));
    // An escaped NUL would end the credentials early: the proxy would get others than those written.
    if (choice.username.find('\0') != std::string::npos || choice.password.find('\0') != std::string::npos) {
      return base::Fail("invalid proxy address");
    }
  }
  return choice;
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  std::string name = text::LowerAscii(host);
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  if (name == "localhost") return true;
  auto ip = ParseIp(name);
  if (!ip) return false;
  if (ip->v4) return ip->bytes[12] == 127;
  static const std::array<unsigned char, 16> kV6Loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return ip->bytes == kV6Loopback;
}

bool BypassedByNoProxy(std::string_view host, std::string_view port, std::string_view no_proxy) {
  return NoProxyMatch(host, port, no_proxy).has_value();
}

std::optional<std::string> NoProxyMatch(std::string_view host, std::string_view port, std::string_view no_proxy) {
  std::string name = text::LowerAscii(host);
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  std::optional<IpAddress> host_ip = ParseIp(name);
  while (!no_proxy.empty()) {
    size_t comma = no_proxy.find(',');
    std::string entry = text::LowerAscii(text::Trim(no_proxy.substr(0, comma), " \t\n\v\f\r"));
    // Each turn drops the entry just read, and the last one leaves the list empty, which ends the
    // loop.
    no_proxy = comma == std::string_view::npos ? std::string_view() : no_proxy.substr(comma + 1);
    if (entry.empty()) continue;
    if (entry == "*" || MatchesEntry(entry, name, port, host_ip)) return entry;
  }
  return std::nullopt;
}

base::Result<ProxyChoice, ProxyRefusal> ChooseProxy(const Url& target, const os::EnvLookup& env) {
  ProxyChoice direct;
  if (IsLoopbackHost(target.Hostname())) {
    direct.reason = ProxyReason::kLoopback;
    return direct;
  }
  const char* variable = nullptr;
  std::string no_proxy = FirstSet(env, "NO_PROXY", "no_proxy", &variable);
  if (auto entry = NoProxyMatch(target.Hostname(), target.PortOrDefault(), no_proxy)) {
    direct.reason = ProxyReason::kNoProxy;
    // `variable` is set here: an entry can match only if FirstSet found a list that is not empty.
    direct.source = std::string(variable) + "=" + *entry;
    return direct;
  }
  std::string value;
  variable = nullptr;
  if (target.scheme == "https") {
    value = FirstSet(env, "HTTPS_PROXY", "https_proxy", &variable);
  } else if (target.scheme == "http") {
    value = FirstSet(env, "HTTP_PROXY", "http_proxy", &variable);
    // Set is enough, even to the empty text.
    if (!value.empty() && env("REQUEST_METHOD") != nullptr) {
      // CGI passes a request header as a variable named HTTP_ plus the header's name, so a
      // client's Proxy header would arrive as HTTP_PROXY and pick the proxy. The refusal applies
      // to a value from http_proxy too.
      return base::Fail(ProxyRefusal{"refusing to use HTTP_PROXY value in CGI environment", ""});
    }
  }
  // Also the way out for a scheme other than http and https, for which no variable is read.
  if (value.empty()) return direct;
  base::Result<ProxyChoice> choice = ParseProxy(value);
  // A value that cannot be used refuses the request instead of letting it go out directly, around
  // the proxy that was asked for.
  if (!choice.ok()) return base::Fail(ProxyRefusal{std::move(choice).error(), variable});
  choice->reason = ProxyReason::kVariable;
  choice->source = variable;
  return std::move(choice).value();
}

}  // namespace net
