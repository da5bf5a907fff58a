// Streaming gzip decoding (concatenated members allowed) through a fixed
// output buffer; zlib is loaded on first use.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "base/result.h"

namespace net {

class GzipDecoder {
 public:
  // The size of the output buffer: no decoded piece is longer.
  static constexpr std::size_t kOutputSize = std::size_t{64} * 1024;

  // Receives each piece of decoded content; an error stops decoding.
  using Output = std::function<base::Error(std::string_view)>;

  explicit GzipDecoder(Output output);
  ~GzipDecoder();
  GzipDecoder(const GzipDecoder&) = delete;
  GzipDecoder& operator=(const GzipDecoder&) = delete;

  // Decodes the next piece of the stream; an error for damaged data or a failed output.
  [[nodiscard]] base::Error Feed(std::string_view input);
  // Checks that the stream ended on a member boundary (an empty stream is fine).
  [[nodiscard]] base::Error Finish() const;
  // True once a whole member has ended: its trailer (checksum and length)
  // was read and matched.
  bool MemberEnded() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace net
