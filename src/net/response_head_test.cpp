/*
 * Checks how header lines become the head of the final answer, and how that head decides the
 * handling of the content. The HeadReader tests feed lines to Take one at a time until an empty
 * line completes a final head. Some PlanContent tests build a Response by hand, while the framing
 * test goes through HeadReader, because Take is what fills transfer_encodings. Adding a
 * Transfer-Encoding field by hand would not affect the plan, as PlanContent reads only that
 * separate list.
 */
#include "net/response_head.h"

#include <gtest/gtest.h>

namespace net {
namespace {

// One head fed line by line, with the result expected at its end. The lines are views, so they
// must point at text that outlives the case, as string literals do.
struct HeadCase {
  const char* name;
  std::vector<std::string_view> lines;
  int status;
  std::vector<std::pair<std::string, std::string>> fields;
  size_t endsAt;  // index of the line that ends the final head
};

// The phrase starts four characters after the first blank, past the digits, and is trimmed only at
// its ends, so the two blanks between Internal and Server stay. For "HTTP/1.1 20 OK" the three
// characters read as digits are "20 "; parsing stops before the blank, the status becomes 0 and
// the phrase is not read.
TEST(HeadReader, ReasonPhraseOfTheFinalStatusLine) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"HTTP/1.1 404 Not Found\r\n", "Not Found"},
      {"HTTP/1.1 500  Internal  Server Error \r\n", "Internal  Server Error"},
      {"HTTP/2 404 \r\n", ""},
      {"HTTP/1.1 200\r\n", ""},
      {"HTTP/1.1 20 OK\r\n", ""},
  };
  for (const auto& [statusLine, reason] : cases) {
    HeadReader reader;
    // An interim head goes first, so its phrase would show if it were kept. Its empty line must
    // not set done_, or the status line that follows would be ignored like a trailer.
    reader.Take("HTTP/1.1 100 Continue\r\n");
    reader.Take("\r\n");
    reader.Take(statusLine);
    reader.Take("\r\n");
    EXPECT_EQ(reader.head().reason, reason) << statusLine;
  }
}

TEST(HeadReader, OnlyAnEmptyLineEndsTheFinalHead) {
  // A line holding only blanks counts as a continuation, so the head goes on and Location is still
  // read. Folded text gets a joining blank only after an existing value: "1" and "two" give "1
  // two", while the empty X-B becomes "three". A continuation before the first field has nothing
  // to join and is dropped, and A:b:c is split at its first colon.
  const std::vector<HeadCase> cases = {
      {"plain",
       {"HTTP/1.1 200 OK\r\n", "Content-Type:  a/b \r\n", "X:\r\n", "\r\n"},
       200,
       {{"Content-Type", "a/b"}, {"X", ""}},
       3},
      {"a folded line of blanks adds nothing and goes on",
       {"HTTP/1.1 302 Found\r\n", "X-A: 1\r\n", " \r\n", "\t \r\n", "Location: /next\r\n", "\r\n"},
       302,
       {{"X-A", "1"}, {"Location", "/next"}},
       5},
      {"folded text joins with one blank",
       {"HTTP/1.1 200 OK\r\n", "X-A: 1\r\n", "  two  \r\n", "X-B:\r\n", "\tthree\r\n", "\n"},
       200,
       {{"X-A", "1 two"}, {"X-B", "three"}},
       5},
      {"interim heads are dropped",
       {"HTTP/1.1 100 Continue\r\n", "X-Early: 1\r\n", "\r\n", "HTTP/1.1 103 Early Hints\r\n", "\r\n",
        "HTTP/1.1 404 Not Found\r\n", "X: y\r\n", "\r\n"},
       404,
       {{"X", "y"}},
       7},
      {"199 is the last interim status, 200 the first final one",
       {"HTTP/1.1 199 Last\r\n", "X-Early: 1\r\n", "\r\n", "HTTP/1.1 200\r\n", "X: y\r\n", ""},
       200,
       {{"X", "y"}},
       5},
      {"values lose the blanks around them and keep those within",
       {"HTTP/1.1 204 No Content\r\n", "A:b\r\n", "B: \tx  y\t \r\n", "C: z\n", "D: w", "E:\t\r\n", "\r\n"},
       204,
       {{"A", "b"}, {"B", "x  y"}, {"C", "z"}, {"D", "w"}, {"E", ""}},
       6},
      {"a status of other than three digits is no status", {"HTTP/1.1 20 OK\r\n", "\r\n"}, 0, {}, 1},
      {"lines without a colon and early continuations are ignored",
       {"HTTP/2 500 \r\n", " lost\r\n", "nonsense\r\n", "A:b:c\r\n", "\r\n"},
       500,
       {{"A", "b:c"}},
       4},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadReader reader;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      // Take must return true at endsAt and nowhere else, which also catches an interim answer's
      // empty line being mistaken for the end.
      EXPECT_EQ(reader.Take(c.lines[i]), i == c.endsAt) << "line " << i;
    }
    ASSERT_TRUE(reader.done());
    EXPECT_EQ(reader.head().status, c.status);
    // Copied into pairs because Field declares no comparison.
    std::vector<std::pair<std::string, std::string>> fields;
    for (const Field& field : reader.head().fields) fields.emplace_back(field.name, field.value);
    EXPECT_EQ(fields, c.fields);
    // Trailers after the head change nothing.
    EXPECT_FALSE(reader.Take("X-Trailer: 1\r\n"));
    // Once done, Take returns before it looks at the line, so the empty line after trailers does
    // not report a second end.
    EXPECT_FALSE(reader.Take("\r\n"));
    EXPECT_EQ(reader.head().fields.size(), c.fields.size());
  }
}

// An absent length with an empty error means that the head is accepted without a usable length:
// there is no field, or the number does not fit.
struct LengthCase {
  std::vector<std::string> values;  // one Content-Length field each
  std::optional<std::uint64_t> length;
  std::string error;  // empty when the length frames the content
};

// Values are compared without leading zeros, so 12 and 012 agree, and 000 shrinks to a single 0.
// Lists are checked element by element: in "12," the text after the comma is empty and therefore
// no run of digits, and the error quotes the whole field. 18446744073709551615 is the largest
// 64-bit value; one more is still all digits, so it yields no length instead of an error.
TEST(PlanContent, ContentLengthMustBeDigitsAndAgree) {
  const std::vector<LengthCase> cases = {
      {{}, std::nullopt, ""},
      {{"0"}, 0, ""},
      {{"12"}, 12, ""},
      {{"0012"}, 12, ""},
      {{"12", "12"}, 12, ""},
      {{"12", "012"}, 12, ""},
      {{"12, 12"}, 12, ""},
      {{"99999999999999999999999"}, std::nullopt, ""},
      {{"12abc"}, std::nullopt, "invalid Content-Length \"12abc\""},
      {{"+5"}, std::nullopt, "invalid Content-Length \"+5\""},
      {{"-5"}, std::nullopt, "invalid Content-Length \"-5\""},
      {{"0x5"}, std::nullopt, "invalid Content-Length \"0x5\""},
      {{"5 6"}, std::nullopt, "invalid Content-Length \"5 6\""},
      {{""}, std::nullopt, "invalid Content-Length \"\""},
      {{"12,"}, std::nullopt, "invalid Content-Length \"12,\""},
      {{"5\r, 5"}, std::nullopt, "invalid Content-Length \"5\r, 5\""},
      {{"5", "8"}, std::nullopt, "conflicting Content-Length values \"5\" and \"8\""},
      {{"5, 8"}, std::nullopt, "conflicting Content-Length values \"5\" and \"8\""},
      {{"5", "5", "abc"}, std::nullopt, "invalid Content-Length \"abc\""},
      {{"00"}, 0, ""},
      {{"0", "000"}, 0, ""},
      {{"0", "1"}, std::nullopt, "conflicting Content-Length values \"0\" and \"1\""},
      {{" 7\t"}, 7, ""},
      {{"18446744073709551615"}, 18446744073709551615u, ""},
      {{"18446744073709551616"}, std::nullopt, ""},
      {{",12"}, std::nullopt, "invalid Content-Length \",12\""},
      {{"12 , 12"}, 12, ""},
  };
  for (const LengthCase& c : cases) {
    // Built by hand, the values skip the trimming that Take does, so " 7\t" reaches PlanContent
    // with its blanks.
    Response head{200, {}};
    std::string trace;
    for (const std::string& value : c.values) {
      head.fields.push_back({"content-LENGTH", value});
      trace += "[" + value + "]";
    }
    SCOPED_TRACE(trace);
    base::Result<ContentPlan> plan = PlanContent(head);
    EXPECT_EQ(plan.ok() ? "" : plan.error(), c.error);
    EXPECT_EQ(plan.ok() ? plan->length : std::nullopt, c.length);
  }
}

struct FramingCase {
  const char* name;
  std::vector<std::string_view> lines;  // the field lines of a 200 answer
  std::optional<std::uint64_t> length;  // the length that frames the content
  bool chunked;
};

// Framing as libcurl reads the same lines: a Content-Length line counts only
// without any Transfer-Encoding line; chunked counts only as the last coding
// named on those lines, each line alone (continuation lines are not joined).
TEST(PlanContent, FramingIsReadAsTheTransportReadsTheHead) {
  // The final coding is searched from the end: in ", chunked , ," the two empty elements after the
  // last commas are skipped and chunked is found. An empty Transfer-Encoding line still adds an
  // entry to the list, which is enough to drop the length. With "gzip" folded onto ", chunked" the
  // joined field differs from the list, which keeps just gzip. A blank before the colon stays in
  // the name, so that field matches nothing and the length of 10 holds.
  const std::vector<FramingCase> cases = {
      {"a length alone", {"Content-Length: 2000\r\n"}, 2000, false},
      {"chunked", {"Transfer-Encoding: chunked\r\n"}, std::nullopt, true},
      {"chunked in capitals", {"Transfer-Encoding: CHUNKED\r\n"}, std::nullopt, true},
      {"chunked with a capital", {"transfer-encoding: Chunked\r\n"}, std::nullopt, true},
      {"chunked amid blanks", {"Transfer-Encoding:\t chunked \r\n"}, std::nullopt, true},
      {"chunked overrides a length before it",
       {"Content-Length: 5\r\n", "Transfer-Encoding: chunked\r\n"},
       std::nullopt,
       true},
      {"identity overrides a length after it",
       {"Transfer-Encoding: identity\r\n", "Content-Length: 2000\r\n"},
       std::nullopt,
       false},
      {"identity overrides a length before it",
       {"Content-Length: 2000\r\n", "Transfer-Encoding: identity\r\n"},
       std::nullopt,
       false},
      {"an empty Transfer-Encoding overrides a length",
       {"Transfer-Encoding:\r\n", "Content-Length: 2000\r\n"},
       std::nullopt,
       false},
      {"a coding that contains chunked", {"Transfer-Encoding: xchunked\r\n"}, std::nullopt, false},
      {"a coding that starts with chunked", {"Transfer-Encoding: chunkedx\r\n"}, std::nullopt, false},
      {"chunked with a parameter", {"Transfer-Encoding: chunked;q=1\r\n"}, std::nullopt, false},
      {"chunked before another coding", {"Transfer-Encoding: chunked, gzip\r\n"}, std::nullopt, false},
      {"chunked after another coding", {"Transfer-Encoding: gzip,chunked\r\n"}, std::nullopt, true},
      {"empty elements are skipped", {"Transfer-Encoding: , chunked , ,\r\n"}, std::nullopt, true},
      {"the last line names the final coding",
       {"Transfer-Encoding: chunked\r\n", "Transfer-Encoding: identity\r\n"},
       std::nullopt,
       false},
      {"the last line names chunked",
       {"Transfer-Encoding: gzip\r\n", "Transfer-Encoding: chunked\r\n"},
       std::nullopt,
       true},
      {"chunked on a continuation line is not read", {"Transfer-Encoding:\r\n", " chunked\r\n"}, std::nullopt, false},
      {"chunked after a folded line is not read",
       {"Transfer-Encoding: gzip\r\n", "\t, chunked\r\n", "Content-Length: 9\r\n"},
       std::nullopt,
       false},
      {"a coding on a continuation line is not read either",
       {"Transfer-Encoding: chunked\r\n", " , gzip\r\n"},
       std::nullopt,
       true},
      {"a blank before the colon makes another field",
       {"Transfer-Encoding : chunked\r\n", "Content-Length: 10\r\n"},
       10,
       false},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadReader reader;
    reader.Take("HTTP/1.1 200 OK\r\n");
    for (std::string_view line : c.lines) reader.Take(line);
    ASSERT_TRUE(reader.Take("\r\n"));
    base::Result<ContentPlan> plan = PlanContent(reader.head());
    // The message is evaluated only when the assertion fails, so error() is not called on a good
    // plan.
    ASSERT_TRUE(plan.ok()) << plan.error();
    EXPECT_EQ(plan->length, c.length);
    EXPECT_EQ(plan->chunked, c.chunked);
  }
}

TEST(PlanContent, OnlyTheFiveRedirectStatusesAreFollowed) {
  // The range takes in the neighbours of the redirect statuses, so 300, 304 to 306 and 309 are
  // shown to give no location.
  for (int status = 298; status <= 310; ++status) {
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    EXPECT_EQ(PlanContent(Response{status, {{"Location", "/x"}}})->location.has_value(), redirect) << status;
  }
}

TEST(PlanContent, RedirectsNeedALocationAndGzipIsMatchedWithoutCase) {
  EXPECT_EQ(PlanContent(Response{302, {{"location", "/x"}}})->location, "/x");
  // Get returns the first Location, which is empty here, so the later /y is not used in its place.
  EXPECT_EQ(PlanContent(Response{308, {{"Location", ""}, {"Location", "/y"}}})->location, std::nullopt);
  EXPECT_EQ(PlanContent(Response{200, {{"Location", "/x"}}})->location, std::nullopt);
  EXPECT_EQ(PlanContent(Response{304, {{"Location", "/x"}}})->location, std::nullopt);
  EXPECT_TRUE(PlanContent(Response{200, {{"Content-Encoding", "GZip"}}})->gzip);
  // The first Content-Encoding decides, so a gzip in a second field is not seen.
  EXPECT_FALSE(PlanContent(Response{200, {{"Content-Encoding", "deflate"}, {"Content-Encoding", "gzip"}}})->gzip);
}

TEST(Response, GetMatchesNamesWithoutCaseAndTakesTheFirst) {
  Response head{200, {{"Content-Type", "a"}, {"content-type", "b"}, {"X", ""}}};
  EXPECT_EQ(head.Get("CONTENT-TYPE"), "a");
  // A field that is present but empty gives an empty text, distinct from the nullopt of a missing
  // one.
  EXPECT_EQ(head.Get("x"), "");
  EXPECT_EQ(head.Get("missing"), std::nullopt);
}

}  // namespace
}  // namespace net
