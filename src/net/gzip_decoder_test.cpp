#include "net/gzip_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace net {
namespace {

// The gzip stream of `data`. With `runSize`, the compressor flushes after
// each run of that many bytes, and the stream offset after each flush goes
// to `flushes`: the stream up to a flush inflates to exactly the runs before it.
std::string Gzip(std::string_view data, int level = Z_BEST_SPEED, size_t runSize = 0,
                 std::vector<size_t>* flushes = nullptr) {
  z_stream stream{};
  deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  if (runSize == 0) runSize = data.size() + 1;
  std::string out(deflateBound(&stream, data.size()) + 64 * (data.size() / runSize + 2), '\0');
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  for (size_t at = 0;; at += runSize) {
    std::string_view run = data.substr(std::min(at, data.size()), runSize);
    bool last = at + runSize >= data.size();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(run.data()));
    stream.avail_in = static_cast<uInt>(run.size());
    deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    EXPECT_EQ(stream.avail_in, 0u);
    if (last) break;
    if (flushes != nullptr) flushes->push_back(stream.total_out);
  }
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// `size` bytes of JSON-like records that repeat with a long period: a
// stream many times smaller than its content, but not trivially so.
std::string Records(size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) {
    text += "{\"id\":" + std::to_string(i * i % 97) + ",\"name\":\"file-" + std::to_string(i % 7) + ".bin\"},";
  }
  text.resize(size);
  return text;
}

struct Decoded {
  std::string content;
  std::optional<std::string> error;
  size_t largestPiece = 0;
};

// Feeds the stream cut at the ascending offsets `cuts`, then finishes it
// (unless `finish` is false).
Decoded DecodeCut(std::string_view stream, const std::vector<size_t>& cuts, bool finish = true) {
  Decoded result;
  GzipDecoder decoder([&](std::string_view piece) -> base::Error {
    result.content.append(piece);
    result.largestPiece = std::max(result.largestPiece, piece.size());
    return std::nullopt;
  });
  size_t from = 0;
  for (size_t cut : cuts) {
    if (!result.error) result.error = decoder.Feed(stream.substr(from, cut - from));
    from = cut;
  }
  if (!result.error) result.error = decoder.Feed(stream.substr(from));
  if (!result.error && finish) result.error = decoder.Finish();
  return result;
}

// Feeds the stream in pieces of `step` bytes.
Decoded Decode(std::string_view stream, size_t step) {
  std::vector<size_t> cuts;
  for (size_t at = step; at < stream.size(); at += step) cuts.push_back(at);
  return DecodeCut(stream, cuts);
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

// Pieces of the stream that inflate to exactly one output buffer each, and
// streams whose whole content fills the buffer exactly, once or more.
TEST(GzipDecoder, DecodesPiecesThatExactlyFillTheOutputBuffer) {
  constexpr size_t kFill = GzipDecoder::kOutputSize;
  for (size_t size : {kFill, 2 * kFill, 3 * kFill, kFill - 1, kFill + 1, 2 * kFill + 1}) {
    SCOPED_TRACE(size);
    const std::string data = Records(size);
    std::vector<size_t> flushes;
    const std::string stream = Gzip(data, Z_DEFAULT_COMPRESSION, kFill, &flushes);
    ASSERT_EQ(flushes.size(), (size - 1) / kFill);
    for (const std::vector<size_t>& cuts : {flushes, std::vector<size_t>{}}) {
      Decoded decoded = DecodeCut(stream, cuts);
      EXPECT_FALSE(decoded.error) << *decoded.error;
      EXPECT_EQ(decoded.content, data);
      EXPECT_EQ(decoded.largestPiece, std::min(size, kFill));
    }
  }
}

// A stream larger than the output buffer, cut in two at every point: each
// whole stream decodes, and each first piece alone is an unfinished stream.
TEST(GzipDecoder, DecodesAStreamCutAtEveryPoint) {
  const std::string data = Records(2 * GzipDecoder::kOutputSize + 12345);
  const std::string stream = Gzip(data, Z_BEST_COMPRESSION);
  ASSERT_LT(stream.size(), 4000u);  // keeps the loop short
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    Decoded decoded = DecodeCut(stream, {cut});
    ASSERT_FALSE(decoded.error) << cut << ": " << *decoded.error;
    ASSERT_EQ(decoded.content, data) << cut;
    if (cut == 0 || cut == stream.size()) continue;
    Decoded partial = DecodeCut(stream.substr(0, cut), {});
    ASSERT_TRUE(partial.error.has_value()) << cut;
    ASSERT_EQ(partial.content, data.substr(0, partial.content.size())) << cut;
  }
  for (size_t step = 1; step <= 64; ++step) {
    Decoded decoded = Decode(stream, step);
    ASSERT_FALSE(decoded.error) << step << ": " << *decoded.error;
    ASSERT_EQ(decoded.content, data) << step;
  }
}

TEST(GzipDecoder, DecodesConcatenatedMembersAndEmptyStreams) {
  const std::string members = Gzip("one,") + Gzip("two");
  for (size_t cut = 0; cut <= members.size(); ++cut) {
    Decoded decoded = DecodeCut(members, {cut});
    EXPECT_FALSE(decoded.error) << cut;
    EXPECT_EQ(decoded.content, "one,two") << cut;
  }
  EXPECT_FALSE(Decode("", 1).error);
}

// Only a member's trailer tells that the stream reached an end: never an
// empty stream, nor a member cut anywhere before its last byte.
TEST(GzipDecoder, AMemberEndsOnlyWithItsTrailer) {
  const std::string member = Gzip("content");
  const std::string empty = Gzip("");
  for (size_t cut = 0; cut <= member.size(); ++cut) {
    GzipDecoder decoder([](std::string_view) -> base::Error { return std::nullopt; });
    ASSERT_FALSE(decoder.Feed(member.substr(0, cut)));
    EXPECT_EQ(decoder.MemberEnded(), cut == member.size()) << cut;
    // A second member begun but not ended leaves the first one ended.
    if (cut == member.size()) {
      ASSERT_FALSE(decoder.Feed(member.substr(0, 4)));
      EXPECT_TRUE(decoder.MemberEnded());
      EXPECT_TRUE(decoder.Finish().has_value());
    }
  }
  GzipDecoder decoder([](std::string_view) -> base::Error { return std::nullopt; });
  EXPECT_FALSE(decoder.MemberEnded());
  ASSERT_FALSE(decoder.Feed(""));
  EXPECT_FALSE(decoder.Finish());
  EXPECT_FALSE(decoder.MemberEnded());
  // A member of no content ends like any other.
  ASSERT_FALSE(decoder.Feed(empty));
  EXPECT_TRUE(decoder.MemberEnded());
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
  GzipDecoder decoder([&](std::string_view) -> base::Error {
    ++calls;
    return std::string("disk full");
  });
  auto error = decoder.Feed(Gzip(std::string(300000, 'z')));
  EXPECT_EQ(error, "disk full");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace net
