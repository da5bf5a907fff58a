#include "net/curl_api.h"

#include "os/shared_library.h"

namespace net {

namespace {

struct LoadedCurl {
  base::Result<os::SharedLibrary> library = os::SharedLibrary::Open("libcurl.so.4");
  CurlApi api{};
  std::string error;
  bool ok = false;

  LoadedCurl() {
    if (!library.ok()) {
      error = library.error();
      return;
    }
    if (auto missing = library->Resolve({{"curl_global_init", api.global_init},
                                         {"curl_easy_init", api.easy_init},
                                         {"curl_easy_cleanup", api.easy_cleanup},
                                         {"curl_easy_setopt", api.easy_setopt},
                                         {"curl_easy_perform", api.easy_perform},
                                         {"curl_easy_getinfo", api.easy_getinfo},
                                         {"curl_easy_strerror", api.easy_strerror},
                                         {"curl_slist_append", api.slist_append},
                                         {"curl_slist_free_all", api.slist_free_all}})) {
      error = "libcurl.so.4: " + *missing;
      return;
    }
    if (CURLcode code = api.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
      error = std::string("libcurl initialisation failed: ") + api.easy_strerror(code);
      return;
    }
    ok = true;
  }
};

}  // namespace

base::Result<const CurlApi*> LoadCurl() {
  // Loaded once, on the first request of the process, and never unloaded.
  static LoadedCurl loaded;
  if (!loaded.ok) return base::Fail(loaded.error);
  return &loaded.api;
}

}  // namespace net
