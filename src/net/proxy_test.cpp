/*
 * Checks how ChooseProxy picks or refuses a proxy, and which hosts are reached directly. The
 * ChooseProxy tests fill a fake environment, pass its lookup along with a parsed target, and
 * compare the choice or the refusal. BypassedByNoProxy and IsLoopbackHost are tested on plain host
 * texts, without an environment. The cases stand in tables or lists walked by loops, so a new rule
 * can be pinned by adding a row.
 */
#include "net/proxy.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fake_environment.h"

namespace net {
namespace {

using testing_support::FakeEnvironment;

// Dereferences the result without looking at ok(), so it is only for addresses that ParseUrl is
// expected to accept.
Url Parse(const char* text) { return *ParseUrl(text); }

TEST(ChooseProxy, PrefersUpperCaseUnlessEmptyAndTellsWhy) {
  using enum ProxyReason;
  struct Case {
    FakeEnvironment env;
    const char* target;
    const char* expected;
    ProxyReason reason;
    // Tells which spelling of the variable decided. A matching entry is reported trimmed and in
    // lower case, so "other, SVC " gives no_proxy=svc.
    const char* source;
  } cases[] = {
      {{{"HTTPS_PROXY", "http://upper:3128"}, {"https_proxy", "http://lower:3128"}},
       "https://svc/x",
       "http://upper:3128",
       kVariable,
       "HTTPS_PROXY"},
      {{{"HTTPS_PROXY", ""}, {"https_proxy", "http://lower:3128"}},
       "https://svc/x",
       "http://lower:3128",
       kVariable,
       "https_proxy"},
      {{{"https_proxy", "lower:3128"}}, "https://svc/x", "http://lower:3128", kVariable, "https_proxy"},
      {{{"HTTPS_PROXY", "http://p"}}, "https://svc/x", "http://p:80", kVariable, "HTTPS_PROXY"},
      {{{"HTTPS_PROXY", "socks5://p"}}, "https://svc/x", "socks5h://p:1080", kVariable, "HTTPS_PROXY"},
      {{{"HTTP_PROXY", "http://hp:1"}}, "https://svc/x", "", kNoVariable, ""},
      {{{"HTTP_PROXY", "http://hp:1"}, {"HTTPS_PROXY", "http://sp:2"}},
       "http://svc/x",
       "http://hp:1",
       kVariable,
       "HTTP_PROXY"},
      {{{"http_proxy", "http://hp:1"}}, "http://svc/x", "http://hp:1", kVariable, "http_proxy"},
      {{{"HTTPS_PROXY", "http://p:1"}}, "https://localhost/x", "", kLoopback, ""},
      {{{"HTTPS_PROXY", "http://p:1"}}, "https://127.0.0.9:8443/x", "", kLoopback, ""},
      {{{"HTTPS_PROXY", "http://p:1"}}, "https://[::1]/x", "", kLoopback, ""},
      {{{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "*"}}, "https://svc/x", "", kNoProxy, "NO_PROXY=*"},
      {{{"HTTPS_PROXY", "http://p:1"}, {"no_proxy", "other, SVC "}}, "https://svc/x", "", kNoProxy, "no_proxy=svc"},
      {{{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", ""}, {"no_proxy", "svc"}},
       "https://svc/x",
       "",
       kNoProxy,
       "no_proxy=svc"},
      {{{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "other"}, {"no_proxy", "svc"}},
       "https://svc/x",
       "http://p:1",
       kVariable,
       "HTTPS_PROXY"},
  };
  for (const Case& c : cases) {
    const auto choice = ChooseProxy(Parse(c.target), c.env.Lookup());
    // An ASSERT ends the whole test, which keeps a refusal from being dereferenced below; a failed
    // EXPECT lets the remaining rows run.
    ASSERT_TRUE(choice.ok()) << c.target;
    EXPECT_EQ(choice->address, c.expected) << c.target;
    EXPECT_EQ(choice->reason, c.reason) << c.target;
    EXPECT_EQ(choice->source, c.source) << c.target;
  }
}

// REQUEST_METHOD counts when it is set, whatever its value, the empty text too.
TEST(ChooseProxy, RefusesHttpProxyUnderCgi) {
  for (const char* method : {"GET", "", "POST"}) {
    // Both spellings are refused with the same text: the cause says HTTP_PROXY even when
    // http_proxy was the one set.
    for (const char* proxy : {"HTTP_PROXY", "http_proxy"}) {
      FakeEnvironment env{{proxy, "http://evil:1"}, {"REQUEST_METHOD", method}};
      const auto refused = ChooseProxy(Parse("http://svc/x"), env.Lookup());
      ASSERT_FALSE(refused.ok()) << proxy << " with REQUEST_METHOD=" << method;
      EXPECT_EQ(refused.error().cause, "refusing to use HTTP_PROXY value in CGI environment");
      EXPECT_EQ(refused.error().source, "");
      // https addresses and directly reached hosts are not affected.
      EXPECT_TRUE(ChooseProxy(Parse("https://svc/x"), env.Lookup()).ok());
      EXPECT_TRUE(ChooseProxy(Parse("http://127.0.0.1/x"), env.Lookup()).ok());
    }
  }
  // Without a proxy for http addresses there is nothing to refuse.
  FakeEnvironment direct{{"REQUEST_METHOD", ""}, {"HTTPS_PROXY", "http://p:1"}};
  // HTTPS_PROXY does not serve an http target, so this is a direct connection and not a refusal.
  const auto choice = ChooseProxy(Parse("http://svc/x"), direct.Lookup());
  ASSERT_TRUE(choice.ok());
  EXPECT_EQ(choice->reason, ProxyReason::kNoVariable);
}

// The value is split at its plain colon into us%40er and s3cr%3At, and only then decoded to us@er
// and s3cr:t. Decoding first would add a second colon and a second @ to the text being split.
TEST(ChooseProxy, KeepsCredentialsOutOfAddressAndErrors) {
  FakeEnvironment env{{"HTTPS_PROXY", "http://us%40er:s3cr%3At@p:8080"}};
  const auto chosen = ChooseProxy(Parse("https://svc/"), env.Lookup());
  ASSERT_TRUE(chosen.ok());
  const ProxyChoice& choice = *chosen;
  EXPECT_EQ(choice.address, "http://p:8080");
  EXPECT_TRUE(choice.has_credentials);
  EXPECT_EQ(choice.username, "us@er");
  EXPECT_EQ(choice.password, "s3cr:t");

  // The faults are an unsupported scheme, a port that is no number, and an escaped zero byte in
  // the password or the user name. Each value contains s3cret, so the search in the cause would
  // find a leak.
  for (const char* bad : {"ftp://user:s3cret@p:21", "http://user:s3cret@p:x/", "http://user:s3cret%00b@p:1",
                          "http://us%00er:s3cret@p:1"}) {
    FakeEnvironment badEnv{{"HTTPS_PROXY", bad}};
    const auto refused = ChooseProxy(Parse("https://svc/"), badEnv.Lookup());
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_NE(refused.error().cause, "") << bad;
    EXPECT_EQ(refused.error().cause.find("s3cret"), std::string::npos) << refused.error().cause;
    EXPECT_EQ(refused.error().source, "HTTPS_PROXY") << bad;
  }
}

// Credentials are percent-decoded once, an escape in the last three
// characters of the user or the password included; a colon splits them
// before decoding. An escape cut short makes the whole address invalid.
TEST(ChooseProxy, DecodesEscapesAnywhereInTheCredentials) {
  // The row a%2541 shows that decoding happens once: %25 becomes a percent sign and the 41 after
  // it stays text, giving a%41 and not aA. A user without a colon gets an empty password.
  struct Case {
    const char* userinfo;
    const char* username;
    const char* password;  // nullptr: the address is refused
  } cases[] = {
      {"%41gent:%42ecret", "Agent", "Becret"},
      {"ag%41nt:se%42ret", "agAnt", "seBret"},
      {"agen%41:secre%42", "agenA", "secreB"},
      {"%41:%42", "A", "B"},
      {"a%3Ab:c%3a", "a:b", "c:"},
      {"a%2541:b%25", "a%41", "b%"},
      {"a%40b:%40", "a@b", "@"},
      {"agent:", "agent", ""},
      {"agent", "agent", ""},
      {"agent:secre%4", "", nullptr},
      {"agent:secre%", "", nullptr},
      {"agen%4:secret", "", nullptr},
      {"agent%:secret", "", nullptr},
  };
  for (const Case& c : cases) {
    // An address without a scheme must decode alike and end up as the same http address.
    for (const std::string prefix : {"http://", ""}) {
      std::string value = prefix + c.userinfo + "@p:3128";
      SCOPED_TRACE(value);
      FakeEnvironment env{{"HTTPS_PROXY", value}};
      const auto chosen = ChooseProxy(Parse("https://svc/"), env.Lookup());
      // This check comes before the comparisons because a null pointer cannot be compared with the
      // password string. The username of such a row is not read.
      if (c.password == nullptr) {
        ASSERT_FALSE(chosen.ok());
        EXPECT_EQ(chosen.error().cause, "invalid proxy address");
        continue;
      }
      ASSERT_TRUE(chosen.ok()) << chosen.error().cause;
      const ProxyChoice& choice = *chosen;
      EXPECT_EQ(choice.address, "http://p:3128");
      EXPECT_TRUE(choice.has_credentials);
      EXPECT_EQ(choice.username, c.username);
      EXPECT_EQ(choice.password, c.password);
    }
  }
}

TEST(BypassedByNoProxy, MatchesNamesDomainsAddressesAndRanges) {
  struct Case {
    const char* host;
    const char* port;
    const char* list;
    bool direct;
  } cases[] = {
      {"svc.example.org", "443", "example.org", true},
      {"example.org", "443", "example.org", true},
      {"badexample.org", "443", "example.org", false},
      {"svc.example.org", "443", ".example.org", true},
      {"example.org", "443", ".example.org", false},
      {"svc.example.org", "443", "*.example.org", true},
      {"SVC.Example.ORG", "443", " EXAMPLE.org ", true},
      {"svc.example.org", "443", "example.org:8443", false},
      {"svc.example.org", "8443", "example.org:8443", true},
      {"10.1.2.3", "443", "10.0.0.0/8", true},
      {"11.1.2.3", "443", "10.0.0.0/8", false},
      {"10.1.2.3", "443", "10.1.2.3", true},
      {"[2001:db8::1]", "443", "2001:db8::/32", true},
      {"2001:db8::1", "443", "2001:db8::1", true},
      {"svc", "443", "", false},
      {"svc", "443", ",,", false},
      {"svc", "443", "a,*", true},
      // The edges of names, ranges and ports.
      {"a.example.org", "443", "xample.org", false},
      {"org", "443", ".org", false},
      {"a.org", "443", ".org", true},
      {"10.0.0.1", "443", "10.0.0.0/31", true},
      {"10.0.0.2", "443", "10.0.0.0/31", false},
      {"10.0.0.0", "443", "10.0.0.0/32", true},
      {"10.0.0.1", "443", "10.0.0.0/32", false},
      {"1.2.3.4", "443", "0.0.0.0/0", true},
      {"10.0.0.0", "443", "10.0.0.0/33", false},
      {"10.0.0.0", "443", "10.0.0.0/", false},
      {"10.0.0.1", "443", "::/0", false},
      {"[2001:db8::]", "443", "2001:db8::/128", true},
      {"[2001:db8::1]", "443", "2001:db8::/128", false},
      {"[2001:db8::1]", "443", "2001:db8::/127", true},
      {"[2001:db8::]", "443", "2001:db8::/129", false},
      {"[2001:db8::1]", "443", "[2001:db8::1]:443", true},
      {"[2001:db8::1]", "8443", "[2001:db8::1]:443", false},
      // An IPv4 address written in its IPv6 form is the same address.
      {"[::ffff:10.1.2.3]", "443", "10.0.0.0/8", true},
      {"[::ffff:11.1.2.3]", "443", "10.0.0.0/8", false},
      {"[::ffff:10.1.2.3]", "443", "10.1.2.3", true},
      {"10.1.2.3", "443", "::ffff:10.1.2.3", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BypassedByNoProxy(c.host, c.port, c.list), c.direct) << c.host << " / " << c.list;
  }
}

TEST(IsLoopbackHost, KnowsLocalhostAndLoopbackAddresses) {
  for (const char* host : {"localhost", "LOCALHOST", "127.0.0.1", "127.0.0.0", "127.255.255.255", "::1", "[::1]",
                           "0:0:0:0:0:0:0:1", "::ffff:127.0.0.1", "[::FFFF:7f00:1]"}) {
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  }
  for (const char* host :
       {"localhost.example", "126.255.255.255", "128.0.0.1", "::2", "::", "::ffff:128.0.0.1", "::127.0.0.1", "svc"}) {
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
  }
}

}  // namespace
}  // namespace net
