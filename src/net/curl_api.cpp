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

}  // namespace

const CurlApi* LoadCurl(std::string& error) {
  // Loaded once, on the first request of the process, and never unloaded.
  static LoadedCurl loaded;
  if (!loaded.ok) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.api;
}

}  // namespace net
