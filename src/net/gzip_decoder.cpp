#include "net/gzip_decoder.h"

#include <zlib.h>

#include <array>
#include <utility>

#include "os/shared_library.h"

namespace net {

namespace {

struct ZlibApi {
  int (*inflateInit2_)(z_streamp, int, const char*, int);  // NOLINT(readability-identifier-naming): zlib's symbol
  int (*inflate)(z_streamp, int);
  int (*inflate_end)(z_streamp);
  int (*inflate_reset)(z_streamp);
};

struct LoadedZlib {
  ZlibApi api{};
  base::Result<os::SharedLibrary> library = os::SharedLibrary::Load("libz.so.1",
                                                                    {{"inflateInit2_", api.inflateInit2_},
                                                                     {"inflate", api.inflate},
                                                                     {"inflateEnd", api.inflate_end},
                                                                     {"inflateReset", api.inflate_reset}},
                                                                    "zlib1g");
};

base::Result<const ZlibApi*> LoadZlib() {
  static LoadedZlib loaded;  // loaded once and never unloaded
  if (!loaded.library.ok()) return base::Fail(loaded.library.error());
  return &loaded.api;
}

constexpr int kGzipWindow = 16 + MAX_WBITS;

}  // namespace

struct GzipDecoder::State {
  Output output;
  const ZlibApi* zlib = nullptr;
  z_stream stream{};
  bool initialised = false;
  bool in_member = false;     // a member has started and not yet ended
  bool member_ended = false;  // some member has ended
  std::array<unsigned char, kOutputSize> buffer{};

  ~State() {
    if (initialised) zlib->inflate_end(&stream);
  }

  [[nodiscard]] base::Error Start() {
    const base::Result<const ZlibApi*> loaded = LoadZlib();
    if (!loaded.ok()) return "gzip: " + loaded.error();
    zlib = *loaded;
    if (zlib->inflateInit2_(&stream, kGzipWindow, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK) {
      return std::string("gzip: cannot initialise decoder");
    }
    initialised = true;
    return std::nullopt;
  }
};

GzipDecoder::GzipDecoder(Output output) : state_(std::make_unique<State>()) { state_->output = std::move(output); }

GzipDecoder::~GzipDecoder() = default;

base::Error GzipDecoder::Feed(std::string_view input) {
  State& s = *state_;
  if (input.empty()) return std::nullopt;
  if (!s.initialised) {
    if (auto error = s.Start()) return error;
  }
  s.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  s.stream.avail_in = static_cast<uInt>(input.size());
  s.in_member = true;
  for (;;) {
    s.stream.next_out = s.buffer.data();
    s.stream.avail_out = static_cast<uInt>(s.buffer.size());
    int code = s.zlib->inflate(&s.stream, Z_NO_FLUSH);
    size_t produced = s.buffer.size() - s.stream.avail_out;
    if (produced > 0) {
      if (auto error = s.output(std::string_view(reinterpret_cast<const char*>(s.buffer.data()), produced))) {
        return error;
      }
    }
    if (code == Z_STREAM_END) {
      // A member ended; anything after it must be another member.
      s.member_ended = true;
      s.zlib->inflate_reset(&s.stream);
      s.in_member = s.stream.avail_in > 0;
      if (!s.in_member) break;
      continue;
    }
    if (code == Z_BUF_ERROR) break;  // needs more input
    if (code != Z_OK) {
      const char* why = s.stream.msg != nullptr ? s.stream.msg : "invalid data";
      return std::string("gzip: ") + why;
    }
    if (s.stream.avail_in == 0 && s.stream.avail_out != 0) break;
  }
  return std::nullopt;
}

base::Error GzipDecoder::Finish() const {
  if (state_->in_member) return std::string("unexpected EOF");
  return std::nullopt;
}

bool GzipDecoder::MemberEnded() const { return state_->member_ended; }

}  // namespace net
