// Parses arbitrary text as a URL, resolves it against a fixed address and as
// a base, and matches it against a NO_PROXY list made from the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/proxy.h"
#include "net/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  base::Result<net::Url> parsed = net::ParseUrl(text);
  (void)net::Quote(text);
  if (!parsed.ok()) return 0;
  const net::Url& url = *parsed;
  net::Url base = *net::ParseUrl("https://user:pw@svc.example:8443/leet/search/meta/1/2?q=1");
  net::Url resolved = net::ResolveReference(base, url);
  (void)resolved.RequestAddress();
  (void)resolved.Redacted();
  if (!url.scheme.empty()) (void)net::ResolveReference(url, base).String();
  (void)net::BypassedByNoProxy(resolved.Hostname(), resolved.PortOrDefault(), text);
  (void)net::IsLoopbackHost(url.host);
  return 0;
}
