// libcurl's easy interface, loaded on first use so that programs pay for the
// HTTP and TLS stack only when they make a request.
#pragma once

#include <curl/curl.h>

#include <string>

#include "base/result.h"

namespace os {
class SharedLibrary;
}

namespace net {

// The handful of libcurl entry points the client uses.
struct CurlApi {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL* handle);
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* handle);
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
  // Whether a request may ask for HTTP/2: only when the end of its streams
  // can be observed (net/http2_stream_end.h).
  bool http2 = false;
};

// Loads and initialises libcurl once per process.
base::Result<const CurlApi*> LoadCurl();

// The library LoadCurl loads, through which those it depends on (OpenSSL)
// are reached; nullptr when loading failed.
const os::SharedLibrary* LoadedCurlLibrary();

// One easy handle, cleaned up when it goes out of scope.
class CurlEasy {
 public:
  explicit CurlEasy(const CurlApi& api) : api_(api), handle_(api.easy_init()) {}
  ~CurlEasy() {
    if (handle_ != nullptr) api_.easy_cleanup(handle_);
  }
  CurlEasy(const CurlEasy&) = delete;
  CurlEasy& operator=(const CurlEasy&) = delete;

  CURL* get() const { return handle_; }
  // Sets one option; the value must have the type libcurl expects for it.
  template <class T>
  CURLcode Set(CURLoption option, T value) const {
    return api_.easy_setopt(handle_, option, value);
  }
  // Reads one transfer figure; the out pointer must match the info's type.
  template <class T>
  CURLcode Info(CURLINFO info, T* out) const {
    return api_.easy_getinfo(handle_, info, out);
  }

 private:
  const CurlApi& api_;
  CURL* handle_;
};

// A list of header lines owned until it goes out of scope.
class CurlHeaderList {
 public:
  explicit CurlHeaderList(const CurlApi& api) : api_(api) {}
  ~CurlHeaderList() { api_.slist_free_all(list_); }
  CurlHeaderList(const CurlHeaderList&) = delete;
  CurlHeaderList& operator=(const CurlHeaderList&) = delete;

  // Appends one line; false when memory ran out.
  bool Append(const std::string& line) {
    curl_slist* grown = api_.slist_append(list_, line.c_str());
    if (grown == nullptr) return false;
    list_ = grown;
    return true;
  }
  curl_slist* get() const { return list_; }

 private:
  const CurlApi& api_;
  curl_slist* list_ = nullptr;
};

}  // namespace net
