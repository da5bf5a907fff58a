#include "net/curl_api.h"

#include "net/http2_stream_end.h"
#include "os/shared_library.h"

namespace net {

namespace {

// Readies libcurl once loaded: the HTTP/2 watch goes between it and
// libnghttp2 before it first runs, then its global state starts.
base::Error Prepare(const os::SharedLibrary& library, CurlApi& api) {
  api.http2 = InstallHttp2StreamEnd(library);
  if (CURLcode code = api.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return std::string("libcurl initialisation failed: ") + api.easy_strerror(code);
  }
  return std::nullopt;
}

struct LoadedCurl {
  CurlApi api{};
  base::Result<os::SharedLibrary> library = os::SharedLibrary::Load("libcurl.so.4",
                                                                    {{"curl_global_init", api.global_init},
                                                                     {"curl_easy_init", api.easy_init},
                                                                     {"curl_easy_cleanup", api.easy_cleanup},
                                                                     {"curl_easy_setopt", api.easy_setopt},
                                                                     {"curl_easy_perform", api.easy_perform},
                                                                     {"curl_easy_getinfo", api.easy_getinfo},
                                                                     {"curl_easy_strerror", api.easy_strerror},
                                                                     {"curl_slist_append", api.slist_append},
                                                                     {"curl_slist_free_all", api.slist_free_all}},
                                                                    "libcurl4");
  base::Error error = library.ok() ? Prepare(*library, api) : base::Error(library.error());
};

LoadedCurl& Loaded() {
  // Loaded once, on the first request of the process, and never unloaded.
  static LoadedCurl loaded;
  return loaded;
}

}  // namespace

base::Result<const CurlApi*> LoadCurl() {
  const LoadedCurl& loaded = Loaded();
  if (loaded.error) return base::Fail(*loaded.error);
  return &loaded.api;
}

const os::SharedLibrary* LoadedCurlLibrary() {
  const LoadedCurl& loaded = Loaded();
  return loaded.error ? nullptr : &*loaded.library;
}

}  // namespace net
