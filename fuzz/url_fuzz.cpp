// Parses arbitrary text as a URL, resolves it against a fixed address and as
// a base, and matches it against a NO_PROXY list made from the same bytes.
// Hiding the user information of addresses that may not parse hides at least
// what the parser takes for the user information.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "net/proxy.h"
#include "net/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  base::Result<net::Url> parsed = net::ParseUrl(text);
  (void)net::Quote(text);
  if (!parsed.ok()) return 0;
  const net::Url& url = *parsed;
  if (url.has_userinfo) {
    // The parser rejects control characters: the mark stands for what was hidden.
    const std::string marked = net::ReplaceUserinfo(text, [](std::string_view) { return std::string("\x01"); });
    const std::size_t start = text.find("//") + 2;
    const std::string_view after = text.substr(start + url.userinfo.size());
    const std::string_view rest = after.substr(0, after.find_first_of("/?#"));  // "@" and the host
    Check(marked.compare(0, start, text, 0, start) == 0 && marked.size() > start && marked[start] == '\x01');
    Check(marked.compare(start + 1, rest.size(), rest) == 0);
  }
  net::Url base = *net::ParseUrl("https://user:pw@svc.example:8443/leet/search/meta/1/2?q=1");
  net::Url resolved = net::ResolveReference(base, url);
  (void)resolved.RequestAddress();
  (void)resolved.Redacted();
  if (!url.scheme.empty()) (void)net::ResolveReference(url, base).String();
  (void)net::BypassedByNoProxy(resolved.Hostname(), resolved.PortOrDefault(), text);
  (void)net::IsLoopbackHost(url.host);
  return 0;
}
