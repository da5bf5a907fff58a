// Whether the server ended the HTTP/2 stream that carried a request: the
// frame with END_STREAM on that stream, as libnghttp2 hands it to libcurl.
// libcurl does not tell: it reports success alike for a stream that ended
// and for one whose connection closed or broke first. So the watch sits
// between the two libraries: the imports through which libcurl registers
// its frame and DATA callbacks with libnghttp2 and submits a request are
// redirected, once, to ours, which note what concerns the request being made
// and pass every call on unchanged. What is noted is the stream the request
// went out on (its session and id), whether END_STREAM arrived on it and
// whether a RST_STREAM came first, and how many DATA bytes it carried.
// Without the redirection nothing is noted, and an HTTP/2 answer is never
// confirmed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"

namespace os {
class SharedLibrary;
}

namespace net {

// Redirects libcurl's imports, right after it is loaded and before it runs;
// false when that cannot be done (a libcurl without HTTP/2, a library bound
// lazily, an architecture not known): then requests must not ask for HTTP/2.
bool InstallHttp2StreamEnd(const os::SharedLibrary& curl);

// What was seen of the stream of the request made while this exists; at most
// one at a time (the process's current one).
class Http2StreamEnd {
 public:
  Http2StreamEnd();
  ~Http2StreamEnd();
  Http2StreamEnd(const Http2StreamEnd&) = delete;
  Http2StreamEnd& operator=(const Http2StreamEnd&) = delete;

  // Why the answer that libcurl delivered, `delivered` content bytes of it
  // (before any decoding), may not be whole; nothing when END_STREAM was seen
  // on its stream and every DATA byte the stream carried was delivered, or
  // when `framed_by_head` (a Content-Length, or a status without content) and
  // libcurl, which then stops reading without waiting for END_STREAM, has
  // checked the length. Never nothing when the stream went unobserved.
  [[nodiscard]] base::Error Unconfirmed(std::uint64_t delivered, bool framed_by_head) const;

  // For the redirected functions: a request went out on `stream` of `session`.
  void Submitted(const void* session, std::int32_t stream);
  // A frame of `type` with `flags` arrived on `stream` of `session`.
  void Received(const void* session, std::int32_t stream, std::uint8_t type, std::uint8_t flags,
                std::uint32_t reset_code);
  // `length` DATA bytes arrived on `stream` of `session`.
  void Carried(const void* session, std::int32_t stream, std::size_t length);

 private:
  bool Ours(const void* session, std::int32_t stream) const {
    return session_ != nullptr && session == session_ && stream == stream_;
  }

  const void* session_ = nullptr;  // nothing until a request went out
  std::int32_t stream_ = 0;
  bool ended_ = false;
  std::optional<std::uint32_t> reset_;  // the RST_STREAM's error code, when one came before the end
  std::uint64_t carried_ = 0;
};

}  // namespace net
