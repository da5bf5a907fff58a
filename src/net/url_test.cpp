#include "net/url.h"

#include <gtest/gtest.h>

namespace net {
namespace {

Url MustParse(std::string_view text) {
  base::Result<Url> parsed = ParseUrl(text);
  EXPECT_TRUE(parsed.ok()) << text << ": " << parsed.error();
  return parsed.ok() ? *parsed : Url{};
}

TEST(ParseUrl, SplitsAnAbsoluteAddress) {
  Url url = MustParse("HTTPS://user:pw@Api.Example.org:8443/leet/search/meta/1/2?q=a+b#top");
  EXPECT_EQ(url.scheme, "https");
  EXPECT_EQ(url.userinfo, "user:pw");
  EXPECT_EQ(url.host, "Api.Example.org");
  EXPECT_EQ(url.Hostname(), "api.example.org");
  EXPECT_EQ(url.port, "8443");
  EXPECT_EQ(url.path, "/leet/search/meta/1/2");
  EXPECT_EQ(url.query, "q=a+b");
  EXPECT_EQ(url.fragment, "top");
  EXPECT_EQ(url.Redacted(), "https://user:***@Api.Example.org:8443/leet/search/meta/1/2?q=a+b#top");
  EXPECT_EQ(url.RequestAddress(), "https://Api.Example.org:8443/leet/search/meta/1/2?q=a+b");
  EXPECT_EQ(url.Referer(), url.RequestAddress());
}

TEST(ParseUrl, Ipv6AndDefaultPorts) {
  Url url = MustParse("http://[::1]:8080/x");
  EXPECT_EQ(url.host, "[::1]");
  EXPECT_EQ(url.Hostname(), "::1");
  EXPECT_EQ(url.PortOrDefault(), "8080");
  EXPECT_EQ(MustParse("https://h/").PortOrDefault(), "443");
  EXPECT_EQ(MustParse("http://h/").PortOrDefault(), "80");
}

TEST(ParseUrl, RejectsMalformedAddresses) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"https://h/a/%zz", "invalid URL escape \"%zz\""},
      {"https://h/a%2", "invalid URL escape \"%2\""},
      {"https://h:x1/", "invalid port \":x1\" after host"},
      {"https://a b/", "invalid character \" \" in host name"},
      {"https://[::1/", "missing ']' in host"},
      {"https://h/\x01", "invalid control character in URL"},
      {":nothing", "missing protocol scheme"},
      {"a:b/c:d", nullptr},  // a scheme "a" with an opaque part: fine
      {"1a:b", "first path segment in URL cannot contain colon"},
  };
  for (const Case& c : cases) {
    base::Result<Url> parsed = ParseUrl(c.text);
    if (c.error == nullptr) {
      EXPECT_TRUE(parsed.ok()) << c.text;
    } else {
      ASSERT_FALSE(parsed.ok()) << c.text;
      EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
  }
}

// A percent escape is whole wherever it stands, the last three characters of
// a part included; one cut short at the end is refused.
TEST(ParseUrl, EscapesAtTheStartMiddleAndEndOfEachPart) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: parsed, and written back as it was
  } cases[] = {
      {"https://h/%41bc", nullptr},
      {"https://h/a%41c", nullptr},
      {"https://h/ab%41", nullptr},
      {"https://h/%41", nullptr},
      {"https://h/%2F%25", nullptr},
      {"https://h/ab%4", "invalid URL escape \"%4\""},
      {"https://h/ab%", "invalid URL escape \"%\""},
      {"https://h/ab%41%", "invalid URL escape \"%\""},
      {"https://h/ab%4g", "invalid URL escape \"%4g\""},
      {"https://h/ab%g4", "invalid URL escape \"%g4\""},
      {"https://h/%", "invalid URL escape \"%\""},
      {"https://h/%09%AF%af%Fa", nullptr},
      {"https://h/%4/", "invalid URL escape \"%4/\""},
      {"https://h/%4:", "invalid URL escape \"%4:\""},
      {"https://h/%4@", "invalid URL escape \"%4@\""},
      {"https://h/%4G", "invalid URL escape \"%4G\""},
      {"https://h/%4`", "invalid URL escape \"%4`\""},
      {"https://h/ab%4?q=1", "invalid URL escape \"%4\""},
      {"https://h/a#%41bc", nullptr},
      {"https://h/a#bc%41", nullptr},
      {"https://h/a#bc%4", "invalid URL escape \"%4\""},
      {"https://%41ser:pw%42@h/", nullptr},
      {"https://us%41er:p%42w@h/", nullptr},
      {"https://use%41:pw%42@h/", nullptr},
      // User information holds a password: the reason shows none of it.
      {"https://user:pw%4@h/", "invalid URL escape in userinfo"},
      {"https://user%4:pw@h/", "invalid URL escape in userinfo"},
      {"https://ab%41/", nullptr},
      {"https://ab%4/", "invalid URL escape \"%4\""},
      // The query is kept as it stands, escapes or not.
      {"https://h/a?q=ab%41", nullptr},
      {"https://h/a?q=ab%4", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    base::Result<Url> parsed = ParseUrl(c.text);
    if (c.error == nullptr) {
      ASSERT_TRUE(parsed.ok()) << parsed.error();
      EXPECT_EQ(parsed->String(), c.text);
    } else {
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(parsed.error(), c.error);
    }
  }
  EXPECT_EQ(MustParse("https://u%41:p%42@h/ab%41?q=cd%42#ef%43").RequestAddress(), "https://h/ab%41?q=cd%42");
}

// Texts that may hold addresses that do not parse: each user information
// shown as Redacted() shows that of a parsed address.
TEST(RedactPasswords, HidesThePasswordOfEveryAddress) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"https://bob:secret@host:99x/a", "https://bob:***@host:99x/a"},
      {"https://bob@host/a", "https://bob@host/a"},
      {"//a:b@c:d@host?x@y#z@w", "//a:***@host?x@y#z@w"},
      {"https://host/a@b:c", "https://host/a@b:c"},
      {"x https://u:p@h/ y //v:q@[::1 z", "x https://u:***@h/ y //v:***@[::1 z"},
      {"no address", "no address"},
      {"trailing //", "trailing //"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactPasswords(c.text), c.shown) << c.text;
  // The same form as a parsed address.
  EXPECT_EQ(RedactPasswords("https://u:p@h:1/x?q#f"), MustParse("https://u:p@h:1/x?q#f").Redacted());
}

// A Location value is resolved against the address that answered: its
// escapes reach the next request whole, wherever they stand.
TEST(ResolveReference, KeepsEscapesOfALocationWhole) {
  Url base = MustParse("https://svc/leet/search/meta/1/2");
  struct Case {
    const char* location;
    const char* requested;
  } cases[] = {
      {"%41bc", "https://svc/leet/search/meta/1/%41bc"},
      {"a%41c", "https://svc/leet/search/meta/1/a%41c"},
      {"ab%41", "https://svc/leet/search/meta/1/ab%41"},
      {"/x/ab%2F", "https://svc/x/ab%2F"},
      {"/x/%2e%2E", "https://svc/x/%2e%2E"},
      {"?q=ab%41", "https://svc/leet/search/meta/1/2?q=ab%41"},
      {"//other/p%41", "https://other/p%41"},
      {"https://other/ab%41#f%42", "https://other/ab%41"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveReference(base, MustParse(c.location)).RequestAddress(), c.requested) << c.location;
  }
  for (const char* cut : {"ab%4", "ab%", "/x/%", "%4"}) {
    EXPECT_FALSE(ParseUrl(cut).ok()) << cut;
  }
}

TEST(Url, RequestAddressEscapesOnlyWhatMayNotStand) {
  EXPECT_EQ(MustParse("https://h/a b/\xC3\xA9/\"x\"").RequestAddress(), "https://h/a%20b/%C3%A9/%22x%22");
  EXPECT_EQ(MustParse("https://h/a/../b/./c/").RequestAddress(), "https://h/a/../b/./c/");
  EXPECT_EQ(MustParse("https://h/aql?query=%28name%3A%221337%22%29").RequestAddress(),
            "https://h/aql?query=%28name%3A%221337%22%29");
  EXPECT_EQ(MustParse("https://h").RequestAddress(), "https://h/");
  EXPECT_EQ(MustParse("https://h/x?").RequestAddress(), "https://h/x?");
}

TEST(ResolveReference, FollowsTheStandardExamples) {
  Url base = MustParse("http://a/b/c/d;p?q");
  struct Case {
    const char* reference;
    const char* expected;
  } cases[] = {
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"g/../h", "http://a/b/c/h"},
      {"https://x/y/../z", "https://x/z"},
      // Dots that are not whole segments, and dot segments at the edges.
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"/.", "http://a/"},
      {"/..", "http://a/"},
      {"/a/b/..", "http://a/a/"},
      {"/a/b/.", "http://a/a/b/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveReference(base, MustParse(c.reference)).String(), c.expected) << c.reference;
  }
}

TEST(QueryEscape, KeepsUnreservedBytesOnly) {
  EXPECT_EQ(QueryEscape("AZaz09-_.~"), "AZaz09-_.~");
  EXPECT_EQ(QueryEscape("(name:\"1337\")"), "%28name%3A%221337%22%29");
  EXPECT_EQ(QueryEscape("a b+c%20\xC3\xA9"), "a+b%2Bc%2520%C3%A9");
  EXPECT_EQ(QueryEscape(std::string_view("\0\n\x7f/?#&=", 8)), "%00%0A%7F%2F%3F%23%26%3D");
}

TEST(Quote, EscapesLikeAProgramLiteral) {
  EXPECT_EQ(Quote("https://h/a"), "\"https://h/a\"");
  EXPECT_EQ(Quote("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\x01\"");
  EXPECT_EQ(Quote("\xC3\xA9\xFF"), "\"\xC3\xA9\\xff\"");
  // Surrogates and overlong forms are not UTF-8; C1 controls are not printable.
  EXPECT_EQ(Quote("\xED\xA0\x80"), "\"\\xed\\xa0\\x80\"");
  EXPECT_EQ(Quote("\xE0\x80\x80"), "\"\\xe0\\x80\\x80\"");
  EXPECT_EQ(Quote("\xC2\x9B"
                  "31m"),
            "\"\\u009b31m\"");
}

}  // namespace
}  // namespace net
