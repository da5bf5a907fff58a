#include "net/curl_api.h"

#include "os/shared_library.h"

namespace net {

namespace {

struct LoadedCurl {
  os::SharedLibrary library{"libcurl.so.4"};
  CurlApi api{};
  std::string error;
  bool ok = false;

  LoadedCurl() {
    if (!library.Loaded()) {
      error = library.Error();
      return;
    }
    ok = library.Resolve("curl_global_init", api.global_init) && library.Resolve("curl_easy_init", api.easy_init) &&
         library.Resolve("curl_easy_cleanup", api.easy_cleanup) &&
         library.Resolve("curl_easy_setopt", api.easy_setopt) &&
         library.Resolve("curl_easy_perform", api.easy_perform) &&
         library.Resolve("curl_easy_getinfo", api.easy_getinfo) &&
         library.Resolve("curl_easy_strerror", api.easy_strerror) &&
         library.Resolve("curl_slist_append", api.slist_append) &&
         library.Resolve("curl_slist_free_all", api.slist_free_all);
    if (!ok) {
      error = "libcurl.so.4: " + library.Error();
      return;
    }
    if (CURLcode code = api.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
      ok = false;
      error = std::string("libcurl initialisation failed: ") + api.easy_strerror(code);
    }
  }
};

// Loaded once, on the first request of the process, and never unloaded.
LoadedCurl& Loaded() {
  static LoadedCurl loaded;
  return loaded;
}

struct LoadedTlsQueries {
  TlsQueries queries{};
  bool ok = false;

  explicit LoadedTlsQueries(os::SharedLibrary& library) {
    ok = library.Resolve("SSL_get_version", queries.get_version) &&
         library.Resolve("SSL_get_current_cipher", queries.get_current_cipher) &&
         library.Resolve("SSL_CIPHER_get_name", queries.cipher_get_name) &&
         library.Resolve("SSL_get0_alpn_selected", queries.get0_alpn_selected);
  }
};

}  // namespace

const TlsQueries* LoadTlsQueries() {
  LoadedCurl& curl = Loaded();
  if (!curl.ok) return nullptr;
  static LoadedTlsQueries loaded(curl.library);
  return loaded.ok ? &loaded.queries : nullptr;
}

const CurlApi* LoadCurl(std::string& error) {
  LoadedCurl& loaded = Loaded();
  if (!loaded.ok) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.api;
}

}  // namespace net
