#include "net/gzip_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace net {
namespace {

std::string Gzip(const std::string& data) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

struct Decoded {
  std::string content;
  std::optional<std::string> error;
};

// Feeds the stream in pieces of `step` bytes.
Decoded Decode(const std::string& stream, size_t step) {
  Decoded result;
  GzipDecoder decoder([&](std::string_view piece) -> std::optional<std::string> {
    result.content.append(piece);
    return std::nullopt;
  });
  for (size_t at = 0; at < stream.size() && !result.error; at += step) {
    result.error = decoder.Feed(std::string_view(stream).substr(at, step));
  }
  if (!result.error) result.error = decoder.Finish();
  return result;
}

TEST(GzipDecoder, DecodesWholeAndPiecewise) {
  std::string data;
  for (int i = 0; i < 200000; ++i) data += static_cast<char>('a' + (i * 7919) % 26);
  std::string stream = Gzip(data);
  for (size_t step : {size_t{1}, size_t{7}, size_t{4096}, stream.size()}) {
    Decoded decoded = Decode(stream, step);
    EXPECT_FALSE(decoded.error) << step << ": " << *decoded.error;
    EXPECT_EQ(decoded.content, data) << step;
  }
}

TEST(GzipDecoder, DecodesConcatenatedMembersAndEmptyStreams) {
  Decoded decoded = Decode(Gzip("one,") + Gzip("two"), 3);
  EXPECT_FALSE(decoded.error);
  EXPECT_EQ(decoded.content, "one,two");
  EXPECT_FALSE(Decode("", 1).error);
}

TEST(GzipDecoder, ReportsDamagedStreams) {
  std::string stream = Gzip(std::string(5000, 'x') + "tail");
  std::string truncated = stream.substr(0, stream.size() - 6);
  std::string badChecksum = stream;
  badChecksum[badChecksum.size() - 6] ^= 0x55;
  std::string badHeader = "not gzip at all";
  std::string trailingJunk = stream + "junk";
  for (const std::string& damaged : {truncated, badChecksum, badHeader, trailingJunk}) {
    Decoded decoded = Decode(damaged, 100);
    EXPECT_TRUE(decoded.error.has_value()) << damaged.size();
  }
}

TEST(GzipDecoder, StopsWhenTheOutputFails) {
  int calls = 0;
  GzipDecoder decoder([&](std::string_view) -> std::optional<std::string> {
    ++calls;
    return std::string("disk full");
  });
  auto error = decoder.Feed(Gzip(std::string(300000, 'z')));
  EXPECT_EQ(error, "disk full");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace net
