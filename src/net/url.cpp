#include "net/url.h"

#include <algorithm>
#include <optional>

#include "text/ascii.h"

namespace net {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
using text::IsDigit;
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsUnreserved(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool IsSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

// Checks that every "%" starts a two-digit hexadecimal escape.
[[nodiscard]] base::Error CheckEscapes(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) continue;
    return "invalid URL escape " + Quote(text.substr(i, 3));
  }
  return std::nullopt;
}

// The reason names no part of it: user information holds a password.
[[nodiscard]] base::Error CheckUserinfo(std::string_view userinfo) {
  for (char c : userinfo) {
    if (IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '%' || c == '@') continue;
    return std::string("invalid userinfo");
  }
  if (CheckEscapes(userinfo)) return std::string("invalid URL escape in userinfo");
  return std::nullopt;
}

// User information as messages show it: "user:***", or "user" without a password.
std::string HidePassword(std::string_view userinfo) {
  const size_t colon = userinfo.find(':');
  if (colon == std::string_view::npos) return std::string(userinfo);
  return std::string(userinfo.substr(0, colon)) + ":***";
}

[[nodiscard]] base::Error CheckPort(std::string_view colon_port) {
  // colon_port is empty or ":" followed by digits.
  if (colon_port.empty()) return std::nullopt;
  if (colon_port[0] != ':' ||
      !std::all_of(colon_port.begin() + 1, colon_port.end(), [](char c) { return IsDigit(c); })) {
    return "invalid port " + Quote(colon_port) + " after host";
  }
  return std::nullopt;
}

// Splits "host[:port]" into the two parts, checking both.
[[nodiscard]] base::Error ParseHost(std::string_view hostport, Url& url) {
  std::string_view host = hostport;
  std::string_view colon_port;
  if (!hostport.empty() && hostport[0] == '[') {
    size_t close = hostport.find(']');
    if (close == std::string_view::npos) return std::string("missing ']' in host");
    host = hostport.substr(0, close + 1);
    colon_port = hostport.substr(close + 1);
  } else if (size_t colon = hostport.rfind(':'); colon != std::string_view::npos) {
    host = hostport.substr(0, colon);
    colon_port = hostport.substr(colon);
  }
  if (auto error = CheckPort(colon_port)) return error;
  std::string_view name = host;
  if (!name.empty() && name[0] == '[') name = name.substr(1, name.size() - 2);
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 || IsUnreserved(c) || IsSubDelim(c) || c == '%' || (c == ':' && host[0] == '[')) continue;
    return "invalid character " + Quote(std::string_view(&c, 1)) + " in host name";
  }
  if (auto error = CheckEscapes(name)) return error;
  url.host = std::string(host);
  url.port = colon_port.empty() ? std::string() : std::string(colon_port.substr(1));
  return std::nullopt;
}

// Percent-encodes the bytes that may not stand as they are in a request target.
void AppendEscaped(std::string& out, std::string_view text, bool query) {
  for (char c : text) {
    bool keep = IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '@' || c == '/' || c == '%' || c == '[' ||
                c == ']' || (query && c == '?');
    if (keep) {
      out += c;
    } else {
      unsigned char u = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
}

std::string Origin(const Url& url, bool with_userinfo, bool redact) {
  std::string out;
  if (!url.scheme.empty()) out += url.scheme + ":";
  if (url.has_authority) {
    out += "//";
    if (with_userinfo && url.has_userinfo) out += (redact ? HidePassword(url.userinfo) : url.userinfo) + "@";
    out += url.host;
    if (!url.port.empty()) out += ":" + url.port;
  }
  return out;
}

std::string Whole(const Url& url, bool redact) {
  std::string out = Origin(url, true, redact);
  out += url.path;
  if (url.has_query) out += "?" + url.query;
  if (url.has_fragment) out += "#" + url.fragment;
  return out;
}

}  // namespace

std::string Url::String() const { return Whole(*this, false); }

std::string Url::Redacted() const { return Whole(*this, true); }

std::string Url::RequestAddress() const {
  std::string out = Origin(*this, false, false);
  AppendEscaped(out, path.empty() && has_authority ? std::string_view("/") : path, false);
  if (has_query) {
    out += '?';
    AppendEscaped(out, query, true);
  }
  return out;
}

std::string Url::Referer() const { return RequestAddress(); }

std::string Url::Hostname() const {
  std::string_view name = host;
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
    name = name.substr(1, name.size() - 2);
  }
  return text::LowerAscii(name);
}

std::string Url::PortOrDefault() const {
  if (!port.empty()) return port;
  if (scheme == "https") return "443";
  if (scheme == "http") return "80";
  return "";
}

base::Result<Url> ParseUrl(std::string_view text) {
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return base::Fail("invalid control character in URL");
  }
  Url url;
  std::string_view rest = text;
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    url.has_fragment = true;
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
    if (auto error = CheckEscapes(url.fragment)) return base::Fail(*error);
  }
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (IsAlpha(c) || (i > 0 && (IsDigit(c) || c == '+' || c == '-' || c == '.'))) continue;
    if (c == ':') {
      if (i == 0) return base::Fail("missing protocol scheme");
      url.scheme = text::LowerAscii(rest.substr(0, i));
      rest = rest.substr(i + 1);
    }
    break;
  }
  if (size_t question = rest.find('?'); question != std::string_view::npos) {
    url.has_query = true;
    url.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  if (url.scheme.empty() && !rest.starts_with("/")) {
    std::string_view segment = rest.substr(0, rest.find('/'));
    if (segment.find(':') != std::string_view::npos)
      return base::Fail("first path segment in URL cannot contain colon");
  }
  if (rest.starts_with("//") && (!url.scheme.empty() || !rest.starts_with("///"))) {
    std::string_view authority = rest.substr(2);
    size_t slash = authority.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
    authority = authority.substr(0, slash);
    url.has_authority = true;
    std::string_view hostport = authority;
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      url.has_userinfo = true;
      url.userinfo = std::string(authority.substr(0, at));
      hostport = authority.substr(at + 1);
      if (auto error = CheckUserinfo(url.userinfo)) return base::Fail(*error);
    }
    if (auto error = ParseHost(hostport, url)) return base::Fail(*error);
  }
  if (auto error = CheckEscapes(rest)) return base::Fail(*error);
  url.path = std::string(rest);
  return url;
}

std::string ReplaceUserinfo(std::string_view text, std::string (*hide)(std::string_view userinfo)) {
  std::string out;
  size_t from = 0;
  for (size_t slashes = text.find("//"); slashes != std::string_view::npos; slashes = text.find("//", from)) {
    const size_t start = slashes + 2;
    const size_t end = text.find_first_of("/?#", start);
    const std::string_view authority = text.substr(start, end == std::string_view::npos ? end : end - start);
    out.append(text.substr(from, start - from));
    from = start;
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      out += hide(authority.substr(0, at));
      from += at;
    }
  }
  out.append(text.substr(from));
  return out;
}

std::string RedactPasswords(std::string_view text) { return ReplaceUserinfo(text, HidePassword); }

std::string RemoveDotSegments(std::string_view path) {
  std::string out;
  std::string_view in = path;
  auto drop_last_segment = [&out] {
    size_t slash = out.rfind('/');
    out.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./") || in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../")) {
      in.remove_prefix(3);
      drop_last_segment();
    } else if (in == "/..") {
      in = "/";
      drop_last_segment();
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      size_t next = in.find('/', in[0] == '/' ? 1 : 0);
      if (next == std::string_view::npos) next = in.size();
      out.append(in.substr(0, next));
      in.remove_prefix(next);
    }
  }
  return out;
}

Url ResolveReference(const Url& base, const Url& reference) {
  Url target;
  if (!reference.scheme.empty()) {
    target = reference;
    target.path = RemoveDotSegments(reference.path);
    return target;
  }
  if (reference.has_authority) {
    target = reference;
    target.path = RemoveDotSegments(reference.path);
  } else {
    target = base;
    target.has_fragment = false;
    target.fragment.clear();
    if (reference.path.empty()) {
      if (reference.has_query) {
        target.has_query = true;
        target.query = reference.query;
      }
    } else {
      if (reference.path.starts_with("/")) {
        target.path = RemoveDotSegments(reference.path);
      } else if (base.has_authority && base.path.empty()) {
        target.path = RemoveDotSegments("/" + reference.path);
      } else {
        size_t slash = base.path.rfind('/');
        std::string merged = (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) +
                             reference.path;
        target.path = RemoveDotSegments(merged);
      }
      target.has_query = reference.has_query;
      target.query = reference.query;
    }
  }
  target.scheme = base.scheme;
  target.has_fragment = reference.has_fragment;
  target.fragment = reference.fragment;
  return target;
}

std::string QueryEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (IsUnreserved(c)) {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      unsigned char u = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

}  // namespace net
