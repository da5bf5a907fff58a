#include "net/http2_stream_end.h"

#include <cstddef>

#include "os/shared_library.h"

namespace net {

namespace {

// The little of libnghttp2's interface used here; the frame header and the
// RST_STREAM frame are part of its stable ABI, and declaring them spares
// builds the need for its headers. Its other types are opaque pointers here.
struct FrameHead {  // nghttp2_frame_hd, the first member of every nghttp2_frame
  std::size_t length;
  std::int32_t stream;
  std::uint8_t type;
  std::uint8_t flags;
  std::uint8_t reserved;
};
struct ResetFrame {  // nghttp2_rst_stream
  FrameHead head;
  std::uint32_t error_code;
};
constexpr std::uint8_t kData = 0x0;
constexpr std::uint8_t kHeaders = 0x1;
constexpr std::uint8_t kReset = 0x3;
constexpr std::uint8_t kEndStream = 0x1;

extern "C" {
using FrameCallback = int (*)(void* session, const FrameHead* frame, void* user);
using DataCallback = int (*)(void* session, std::uint8_t flags, std::int32_t stream, const std::uint8_t* data,
                             std::size_t length, void* user);
using SetFrameCallback = void (*)(void* callbacks, FrameCallback callback);
using SetDataCallback = void (*)(void* callbacks, DataCallback callback);
using SubmitRequest = std::int32_t (*)(void* session, const void* priority, const void* fields, std::size_t count,
                                       const void* body, void* stream_data);
}

// The process-wide state of the watch: libnghttp2's functions that libcurl
// called before the redirection, libcurl's own callbacks as it registered
// them, and the watch of the request being made.
struct Redirection {
  SetFrameCallback set_frame_callback = nullptr;
  SetDataCallback set_data_callback = nullptr;
  SubmitRequest submit_request = nullptr;
  FrameCallback curl_frame_callback = nullptr;
  DataCallback curl_data_callback = nullptr;
  Http2StreamEnd* current = nullptr;
};

Redirection redirection;

extern "C" int OnFrame(void* session, const FrameHead* frame, void* user) {
  if (redirection.current != nullptr && frame != nullptr) {
    const std::uint32_t code = frame->type == kReset ? reinterpret_cast<const ResetFrame*>(frame)->error_code : 0;
    redirection.current->Received(session, frame->stream, frame->type, frame->flags, code);
  }
  return redirection.curl_frame_callback(session, frame, user);
}

extern "C" int OnData(void* session, std::uint8_t flags, std::int32_t stream, const std::uint8_t* data,
                      std::size_t length, void* user) {
  if (redirection.current != nullptr) redirection.current->Carried(session, stream, length);
  return redirection.curl_data_callback(session, flags, stream, data, length, user);
}

// Registers `ours` in place of libcurl's `given`, which it calls on. libcurl
// registers the same callback for every connection; one that is not the first
// seen goes in unwatched, and its streams stay unconfirmed.
template <class Callback>
void Register(void (*set)(void*, Callback), Callback& libcurls, Callback ours, void* callbacks, Callback given) {
  if (given != nullptr && (libcurls == nullptr || libcurls == given)) {
    libcurls = given;
    set(callbacks, ours);
    return;
  }
  set(callbacks, given);
}

extern "C" void SetFrameCallbackWatched(void* callbacks, FrameCallback callback) {
  Register(redirection.set_frame_callback, redirection.curl_frame_callback, &OnFrame, callbacks, callback);
}

extern "C" void SetDataCallbackWatched(void* callbacks, DataCallback callback) {
  Register(redirection.set_data_callback, redirection.curl_data_callback, &OnData, callbacks, callback);
}

extern "C" std::int32_t SubmitRequestWatched(void* session, const void* priority, const void* fields, std::size_t count,
                                             const void* body, void* stream_data) {
  const std::int32_t stream = redirection.submit_request(session, priority, fields, count, body, stream_data);
  if (redirection.current != nullptr && stream > 0) redirection.current->Submitted(session, stream);
  return stream;
}

}  // namespace

bool InstallHttp2StreamEnd(const os::SharedLibrary& curl) {
  return !curl.RedirectImports({{"nghttp2_session_callbacks_set_on_frame_recv_callback", &SetFrameCallbackWatched,
                                 redirection.set_frame_callback},
                                {"nghttp2_session_callbacks_set_on_data_chunk_recv_callback", &SetDataCallbackWatched,
                                 redirection.set_data_callback},
                                {"nghttp2_submit_request", &SubmitRequestWatched, redirection.submit_request}});
}

Http2StreamEnd::Http2StreamEnd() { redirection.current = this; }

Http2StreamEnd::~Http2StreamEnd() {
  if (redirection.current == this) redirection.current = nullptr;
}

void Http2StreamEnd::Submitted(const void* session, std::int32_t stream) {
  ended_ = false;
  reset_.reset();
  carried_ = 0;
  session_ = session;
  stream_ = stream;
}

void Http2StreamEnd::Received(const void* session, std::int32_t stream, std::uint8_t type, std::uint8_t flags,
                              std::uint32_t reset_code) {
  if (!Ours(session, stream) || ended_) return;
  if ((type == kData || type == kHeaders) && (flags & kEndStream) != 0) {
    ended_ = !reset_;
  } else if (type == kReset) {
    reset_ = reset_code;
  }
}

void Http2StreamEnd::Carried(const void* session, std::int32_t stream, std::size_t length) {
  if (Ours(session, stream) && !ended_) carried_ += length;
}

base::Error Http2StreamEnd::Unconfirmed(std::uint64_t delivered, bool framed_by_head) const {
  if (session_ == nullptr) return "the end of the HTTP/2 stream could not be observed";
  if (ended_) {
    if (delivered == carried_) return std::nullopt;
    return "HTTP/2 stream carried " + std::to_string(carried_) + " content bytes, " + std::to_string(delivered) +
           " delivered";
  }
  if (framed_by_head) return std::nullopt;
  if (reset_) return "HTTP/2 stream reset by the server before its end (error code " + std::to_string(*reset_) + ")";
  return "connection closed before the HTTP/2 stream was seen to end";
}

}  // namespace net
