#include "helpers/trace.h"

#include <gtest/gtest.h>

namespace helpers {
namespace {

TEST(RedactedHeadLine, HidesCredentialsAndUserInformation) {
  struct Case {
    const char* line;
    const char* shown;
  } cases[] = {
      {"GET /leet/search/meta/1/2 HTTP/1.1", "GET /leet/search/meta/1/2 HTTP/1.1"},
      {"HTTP/2 404", "HTTP/2 404"},
      {"User-Agent: ZELK-CLI/0.1.1 linux/arm", "User-Agent: ZELK-CLI/0.1.1 linux/arm"},
      {"Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=", "Proxy-Authorization: <redacted>"},
      {"authorization: Bearer abc", "authorization: <redacted>"},
      {"Cookie: session=abc", "Cookie: <redacted>"},
      {"set-cookie: session=abc; Path=/", "set-cookie: <redacted>"},
      {"Location: https://user:secret@host/x?y#z", "Location: https://<redacted>@host/x?y#z"},
      {"location: //a@b@host/", "location: //<redacted>@host/"},
      {"Referer: https://host/a@b", "Referer: https://host/a@b"},
      {"Content-Location: /relative/a@b", "Content-Location: /relative/a@b"},
      {"X-Note: https://user:secret@host/", "X-Note: https://user:secret@host/"},
      // Names compared as HTTP compares them, blanks around them aside.
      {"Set-Cookie : id=1", "Set-Cookie : <redacted>"},
      {"Set-Cookie2: id=1", "Set-Cookie2: <redacted>"},
      {"set-cookie2 \t: id=1", "set-cookie2 \t: <redacted>"},
      {"Authorization\t: Basic abc", "Authorization\t: <redacted>"},
      {"Cookie  : a=1", "Cookie  : <redacted>"},
      {"Location : https://user:secret@host/", "Location : https://<redacted>@host/"},
      {"Set-Cookies: a=1", "Set-Cookies: a=1"},
  };
  for (const Case& c : cases) {
    bool continues = false;
    EXPECT_EQ(RedactedHeadLine(c.line, continues), c.shown);
  }
}

TEST(RedactedHeadLine, ContinuationLinesOfARedactedFieldAreRedacted) {
  bool continues = false;
  EXPECT_EQ(RedactedHeadLine("Cookie: a=1", continues), "Cookie: <redacted>");
  EXPECT_EQ(RedactedHeadLine("  b=2", continues), " <redacted>");
  EXPECT_EQ(RedactedHeadLine("\tc=3", continues), " <redacted>");
  EXPECT_EQ(RedactedHeadLine("Set-Cookie : d=4", continues), "Set-Cookie : <redacted>");
  EXPECT_EQ(RedactedHeadLine("\te=5", continues), " <redacted>");
  EXPECT_EQ(RedactedHeadLine("X-Other: 1", continues), "X-Other: 1");
  EXPECT_EQ(RedactedHeadLine("  more", continues), "  more");
}

TEST(RedactedAddress, EveryAddressOfAText) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"https://host/a@b", "https://host/a@b"},
      {"https://u:p@host", "https://<redacted>@host"},
      {"//u@host?x@y#z@w", "//<redacted>@host?x@y#z@w"},
      {"Get \"https://u:***@h/x\": failed to parse Location header \"https://v:q@[::1/x\": missing",
       "Get \"https://<redacted>@h/x\": failed to parse Location header \"https://<redacted>@[::1/x\": missing"},
      {"no address at all", "no address at all"},
      {"trailing //", "trailing //"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactedAddress(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace helpers
