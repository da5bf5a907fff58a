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
  bool has_authority = false;
  bool has_userinfo = false;
  std::string userinfo;  // as written, without the "@"
  std::string host;      // as written; IPv6 literals keep their brackets
  std::string port;      // digits, or empty
  std::string path;      // as written (percent escapes kept)
  bool has_query = false;
  std::string query;  // without the "?"
  bool has_fragment = false;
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

// `text`, which may hold addresses that do not parse, with the user
// information of each (what stands between "//" and the last "@" of the
// part that ends at the next "/", "?" or "#") replaced by `hide(userinfo)`.
// It may take more for user information than ParseUrl does, never less.
std::string ReplaceUserinfo(std::string_view text, std::string (*hide)(std::string_view userinfo));

// `text` with the password of each address's user information written
// "***", as Redacted() writes a parsed address; for addresses that may not
// parse (a Location that failed to).
std::string RedactPasswords(std::string_view text);

// Removes "." and ".." segments from a path.
std::string RemoveDotSegments(std::string_view path);

// Escapes a text as a query component: unreserved bytes (letters, digits,
// "-", "_", ".", "~") stay, a blank becomes "+", every other byte "%XX".
std::string QueryEscape(std::string_view text);

// Quotes a text for messages, as the whole program does (text/quote.h).
using text::Quote;

}  // namespace net
