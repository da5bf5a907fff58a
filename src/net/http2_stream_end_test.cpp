/*
 * Plays made-up HTTP/2 events into an Http2StreamEnd and compares what Unconfirmed then says, word
 * for word, with the text expected. The events go straight to Submitted, Carried and Received, so
 * no connection, libcurl or redirection takes part in the table of cases. A last test covers the
 * redirection itself, on a library that has no such imports to redirect.
 */
#include "net/http2_stream_end.h"

#include <yaml.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/shared_library.h"

namespace net {
namespace {

// Frame types and flags of HTTP/2.
constexpr std::uint8_t kData = 0x0;
constexpr std::uint8_t kHeaders = 0x1;
constexpr std::uint8_t kReset = 0x3;
constexpr std::uint8_t kGoaway = 0x7;
constexpr std::uint8_t kEndStream = 0x1;

// Only the addresses of these two are compared, not their values. Stream ids repeat from one
// connection to the next, so the session must match as well as the id.
int requestSession = 0;  // stands for the request's nghttp2 session
int otherSession = 0;    // and for another connection's

// The defaults make an empty DATA frame without END_STREAM on the request's own stream, so a case
// spells out only what differs. Designated initializers must follow the order of these fields.
struct Event {
  const void* session = &requestSession;
  std::int32_t stream = 1;
  std::uint8_t type = kData;
  std::uint8_t flags = 0;
  std::size_t carried = 0;  // DATA bytes, for a DATA frame
  std::uint32_t code = 0;   // error code, for a RST_STREAM
};

struct Case {
  const char* name;
  // When false, Submitted is not called, so the watch has no session and must refuse even an
  // answer framed by its head.
  bool submitted;
  std::vector<Event> events;
  std::uint64_t delivered;
  bool framedByHead;
  std::optional<std::string> expected;
};

const std::string kNotEnded = "connection closed before the HTTP/2 stream was seen to end";

TEST(Http2StreamEnd, TakesOnlyEndStreamOnTheRequestsOwnStreamAsTheEnd) {
  const std::vector<Case> cases = {
      {"END_STREAM on DATA", true, {{.carried = 7}, {.flags = kEndStream}}, 7, false, std::nullopt},
      {"END_STREAM on the head", true, {{.type = kHeaders, .flags = kEndStream}}, 0, false, std::nullopt},
      {"END_STREAM, then GOAWAY and a reset",
       true,
       {{.flags = kEndStream, .carried = 7}, {.stream = 0, .type = kGoaway}, {.type = kReset, .code = 2}},
       7,
       false,
       std::nullopt},
      {"no END_STREAM", true, {{.carried = 7}}, 7, false, kNotEnded},
      {"END_STREAM on another stream", true, {{.carried = 7}, {.stream = 3, .flags = kEndStream}}, 7, false, kNotEnded},
      {"END_STREAM on another connection's stream 1",
       true,
       {{.carried = 7}, {.session = &otherSession, .flags = kEndStream}},
       7,
       false,
       kNotEnded},
      {"reset before END_STREAM",
       true,
       {{.carried = 7}, {.type = kReset}, {.flags = kEndStream}},
       7,
       false,
       "HTTP/2 stream reset by the server before its end (error code 0)"},
      {"bytes carried that libcurl did not deliver",
       true,
       {{.flags = kEndStream, .carried = 7}},
       5,
       false,
       "HTTP/2 stream carried 7 content bytes, 5 delivered"},
      {"framed by its head, all of it read", true, {{.carried = 7}}, 7, true, std::nullopt},
      {"framed by its head, then reset", true, {{.carried = 7}, {.type = kReset}}, 7, true, std::nullopt},
      // Fails closed: without the observation, nothing makes an HTTP/2 answer whole.
      {"unobserved", false, {}, 0, false, "the end of the HTTP/2 stream could not be observed"},
      {"unobserved, framed by its head", false, {}, 0, true, "the end of the HTTP/2 stream could not be observed"},
  };
  for (const Case& c : cases) {
    // A fresh watch for each case, so no end, reset or byte count leaks from one into the next.
    Http2StreamEnd end;
    if (c.submitted) end.Submitted(&requestSession, 1);
    for (const Event& e : c.events) {
      // Bytes go in before their frame, as libnghttp2 reports them. Carried ignores what comes
      // after the end: the other way round, a frame with END_STREAM and 7 bytes would count 0, and
      // 7 delivered would look like a mismatch.
      if (e.carried != 0) end.Carried(e.session, e.stream, e.carried);
      end.Received(e.session, e.stream, e.type, e.flags, e.code);
    }
    EXPECT_EQ(end.Unconfirmed(c.delivered, c.framedByHead), c.expected) << c.name;
  }
}

TEST(Http2StreamEnd, IsNotInstalledIntoALibraryThatMakesNoHttp2Calls) {
  // The function is named only inside decltype, which does not evaluate it, so the test needs the
  // header but no link to libyaml.
  decltype(&yaml_get_version_string) version = nullptr;
  const base::Result<os::SharedLibrary> yaml =
      os::SharedLibrary::Load("libyaml-0.so.2", {{"yaml_get_version_string", version}});
  ASSERT_TRUE(yaml.ok()) << yaml.error();
  EXPECT_FALSE(InstallHttp2StreamEnd(*yaml));
}

}  // namespace
}  // namespace net
