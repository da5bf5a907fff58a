#include "json/scan.h"

#include <gtest/gtest.h>

#include <string>

namespace json::scan {
namespace {

// Each scan kind, a byte that stops it and one that it passes over.
struct Case {
  Stop stop;
  unsigned char stops;
  unsigned char passes;
};

constexpr Case kCases[] = {
    {Stop::kReader, '"', '<'},       {Stop::kReader, '\\', '&'},      {Stop::kReader, 0x00, 0x7f},
    {Stop::kReader, 0x1f, '>'},      {Stop::kReader, 0x80, ' '},      {Stop::kReader, 0xff, '/'},
    {Stop::kWriter, '<', 0x7f},      {Stop::kWriter, '>', '='},       {Stop::kWriter, '&', '\''},
    {Stop::kWriter, 0xc3, '?'},      {Stop::kWriter, '"', '!'},       {Stop::kWriter, 0x0a, '~'},
    {Stop::kWriterUtf8, 0xe2, 0xc3}, {Stop::kWriterUtf8, '<', 0xe3},  {Stop::kWriterUtf8, '&', 0x80},
    {Stop::kWriterUtf8, 0x01, 0xff}, {Stop::kWriterUtf8, '\\', 0x7f}, {Stop::kWriterUtf8, '"', 0xe1},
};

const char* RunFind(Stop stop, const char* p, const char* end) {
  switch (stop) {
    case Stop::kReader: return Find<Stop::kReader>(p, end);
    case Stop::kWriter: return Find<Stop::kWriter>(p, end);
    case Stop::kWriterUtf8: return Find<Stop::kWriterUtf8>(p, end);
  }
  return nullptr;
}

const char* RunCopy(Stop stop, char*& out, const char* p, const char* end) {
  switch (stop) {
    case Stop::kReader: return Copy<Stop::kReader>(out, p, end);
    case Stop::kWriter: return Copy<Stop::kWriter>(out, p, end);
    case Stop::kWriterUtf8: return Copy<Stop::kWriterUtf8>(out, p, end);
  }
  return nullptr;
}

// Every length across the block sizes, every position of the stopping byte
// (or none), with passing bytes and a second stopping byte after it: the
// scan finds the first stop exactly, and a copy takes exactly what is before it.
TEST(ScanTest, StopsAtTheFirstStoppingByteWhereverItIs) {
  for (const Case& c : kCases) {
    for (std::size_t length = 0; length <= 40; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        std::string text(length, static_cast<char>(c.passes));
        for (std::size_t i = 0; i < length; i += 3) text[i] = 'a';
        if (at < length) text[at] = static_cast<char>(c.stops);
        if (at + 5 < length) text[at + 5] = static_cast<char>(c.stops);
        SCOPED_TRACE(testing::Message() << "stop kind " << static_cast<int>(c.stop) << ", byte " << int{c.stops}
                                        << ", length " << length << ", at " << at);
        const char* begin = text.data();
        const char* end = begin + text.size();
        EXPECT_EQ(RunFind(c.stop, begin, end) - begin, static_cast<std::ptrdiff_t>(at));

        std::string out(length + 16, '#');
        char* w = out.data();
        EXPECT_EQ(RunCopy(c.stop, w, begin, end) - begin, static_cast<std::ptrdiff_t>(at));
        EXPECT_EQ(w - out.data(), static_cast<std::ptrdiff_t>(at));
        EXPECT_EQ(out.substr(0, at), text.substr(0, at));
      }
    }
  }
}

const char* RunNoStopInShort(Stop stop, const unsigned char* block, std::size_t n) {
  switch (stop) {
    case Stop::kReader: return NoStopInShort<Stop::kReader>(block, n) ? "none" : "stop";
    case Stop::kWriter: return NoStopInShort<Stop::kWriter>(block, n) ? "none" : "stop";
    case Stop::kWriterUtf8: return NoStopInShort<Stop::kWriterUtf8>(block, n) ? "none" : "stop";
  }
  return "";
}

// A short text kept in a 16-byte block after a kind and a length byte, and
// followed by zero bytes (which would stop every scan).
TEST(ScanTest, ShortTextsInABlockAreJudgedOnTheirOwnBytes) {
  for (const Case& c : kCases) {
    for (std::size_t n = 0; n <= 14; ++n) {
      for (std::size_t at = 0; at <= n; ++at) {
        unsigned char block[16] = {3, static_cast<unsigned char>(n)};
        for (std::size_t i = 0; i < n; ++i) block[2 + i] = i % 2 == 0 ? ' ' : c.passes;
        if (at < n) block[2 + at] = c.stops;
        SCOPED_TRACE(testing::Message() << "stop kind " << static_cast<int>(c.stop) << ", byte " << int{c.stops}
                                        << ", length " << n << ", at " << at);
        EXPECT_STREQ(RunNoStopInShort(c.stop, block, n), at < n ? "stop" : "none");
      }
    }
  }
}

}  // namespace
}  // namespace json::scan
