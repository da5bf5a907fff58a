// Absolute and relative URL references: parsing, resolution and the forms a
// client sends (request address, Referer, redacted text for messages).
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "text/quote.h"

namespace net {

struct Url {
  std::string scheme;  // lower case; empty for a relative reference
  bool hasAuthority = false;
  bool hasUserinfo = false;
  std::string userinfo;  // as written, without the "@"
  std::string host;      // as written; IPv6 literals keep their brackets
  std::string port;      // digits, or empty
  std::string path;      // as written (percent escapes kept)
  bool hasQuery = false;
  std::string query;  // without the "?"
  bool hasFragment = false;
  std::string fragment;  // without the "#"

  // The whole reference as text.
  std::string String() const;
  // Like String(), with any password replaced by "***".
  std::string Redacted() const;
  // The address to request: no user information and no fragment; bytes that
  // may not appear in a request target are percent-encoded.
  std::string RequestAddress() const;
  // The address as a Referer: no user information and no fragment.
  std::string Referer() const;
  // The host without IPv6 brackets, lower case.
  std::string Hostname() const;
  // The port, or the scheme's default ("80", "443"), or empty.
  std::string PortOrDefault() const;
};

// Parses an absolute URL or a relative reference; the error says why it is not one.
base::Result<Url> ParseUrl(std::string_view text);

// Resolves a reference against an absolute base address.
Url ResolveReference(const Url& base, const Url& reference);

// Removes "." and ".." segments from a path.
std::string RemoveDotSegments(std::string_view path);

// Escapes a text as a query component: unreserved bytes (letters, digits,
// "-", "_", ".", "~") stay, a blank becomes "+", every other byte "%XX".
std::string QueryEscape(std::string_view text);

// Quotes a text for messages, as the whole program does (text/quote.h).
using text::Quote;

}  // namespace net
