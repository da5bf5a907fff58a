#include "net/client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "testing/fake_environment.h"

namespace net {
namespace {

class CountingSink : public ResponseSink {
 public:
  base::Error Begin(const Response& head) override {
    ++begins;
    status = head.status;
    return std::nullopt;
  }
  base::Error Write(std::string_view piece) override {
    content += piece;
    return std::nullopt;
  }
  void End() override { ++ends; }
  int begins = 0;
  int ends = 0;
  int status = 0;
  std::string content;
};

using testing_support::FakeEnvironment;

// A plain HTTP server on a loopback port that answers each request with the
// next scripted bytes, keeping the connection open unless an answer says
// "Connection: close". It counts connections and requests.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::vector<std::string> answers) : answers_(answers.begin(), answers.end()) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "cannot listen on loopback";
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~LoopbackServer() {
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    {
      std::lock_guard lock(mutex_);
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& thread : serving_) thread.join();
    ::close(listener_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }
  int requests() const { return requests_; }

 private:
  void Accept() {
    while (true) {
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      ++connections_;
      std::lock_guard lock(mutex_);
      open_.push_back(fd);
      serving_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  void Serve(int fd) {
    std::string pending;
    char buffer[4096];
    while (true) {
      size_t end = pending.find("\r\n\r\n");
      if (end == std::string::npos) {
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        pending.append(buffer, static_cast<size_t>(got));
        continue;
      }
      pending.erase(0, end + 4);
      ++requests_;
      std::string answer;
      {
        std::lock_guard lock(mutex_);
        if (answers_.empty()) break;
        answer = std::move(answers_.front());
        answers_.pop_front();
      }
      std::string_view rest = answer;
      while (!rest.empty()) {
        ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (sent <= 0) break;
        rest.remove_prefix(static_cast<size_t>(sent));
      }
      if (!rest.empty() || answer.find("Connection: close\r\n") != std::string::npos) break;
    }
    ::shutdown(fd, SHUT_WR);
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::deque<std::string> answers_;
  std::vector<int> open_;
  std::vector<std::thread> serving_;
  std::thread acceptor_;
  std::atomic<int> connections_ = 0;
  std::atomic<int> requests_ = 0;
};

std::string Redirect(std::string_view location, std::string_view body = "moved") {
  return "HTTP/1.1 302 Found\r\nLocation: " + std::string(location) +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

std::string Ok(std::string_view body, std::string_view fields = "") {
  return "HTTP/1.1 200 OK\r\n" + std::string(fields) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         std::string(body);
}

struct GetCase {
  const char* name;
  std::string url;  // "{server}" stands for the loopback server's origin
  std::vector<std::string> answers;
  std::optional<Stage> stage;  // none on success
  std::string messageStart;    // "{server}" as above
  std::string messageEnd;
  std::map<std::string, std::string> env;
  std::string hidden;  // never in the message
};

std::string WithServer(std::string text, const LoopbackServer& server) {
  if (size_t at = text.find("{server}"); at != std::string::npos) text.replace(at, 8, server.Origin());
  return text;
}

// Every way out of Get: the failure it reports, no head for a failed
// exchange, and End() exactly once.
TEST(Get, FailuresNameTheStageAndEveryRequestEndsOnce) {
  std::vector<std::string> tenRedirects;
  for (int hop = 1; hop <= 10; ++hop) tenRedirects.push_back(Redirect("/hop/" + std::to_string(hop)));
  const std::vector<GetCase> cases = {
      {"unparsable address",
       "https://svc.test/a%zz",
       {},
       Stage::kSetup,
       "parse \"https://svc.test/a%zz\": invalid URL escape \"%zz\""},
      // Port 1 on loopback: nothing listens there, and loopback is never proxied.
      {"refused connection",
       "https://user:pw@127.0.0.1:1/x?y",
       {},
       Stage::kSend,
       "Get \"https://user:***@127.0.0.1:1/x?y\": ",
       "",
       {{"HTTPS_PROXY", "http://user:s3cret@proxy.invalid:8080"}},
       "s3cret"},
      {"other scheme",
       "ftp://127.0.0.1/x",
       {},
       Stage::kSend,
       "Get \"ftp://127.0.0.1/x\": unsupported protocol scheme \"ftp\""},
      {"unusable location",
       "{server}/a",
       {Redirect("https://[::1/x")},
       Stage::kSend,
       "Get \"{server}/a\": ",
       "failed to parse Location header \"https://[::1/x\": missing ']' in host"},
      // Addresses that do not parse show their user information as those that do.
      {"unparsable address with a password",
       "https://bob:s3cret@svc.test/a%zz",
       {},
       Stage::kSetup,
       "parse \"https://bob:***@svc.test/a%zz\": invalid URL escape \"%zz\"",
       "",
       {},
       "s3cret"},
      {"unusable location with a password",
       "{server}/a",
       {Redirect("https://bob:s3cret@host:99x/a")},
       Stage::kSend,
       "Get \"{server}/a\": ",
       "failed to parse Location header \"https://bob:***@host:99x/a\": invalid port \":99x\" after host",
       {},
       "s3cret"},
      {"location with a bad escape in its password",
       "{server}/a",
       {Redirect("https://bob:s3%zzcret@host/a")},
       Stage::kSend,
       "Get \"{server}/a\": ",
       "failed to parse Location header \"https://bob:***@host/a\": invalid URL escape in userinfo",
       {},
       "zz"},
      {"tenth redirect", "{server}/a", tenRedirects, Stage::kSend,
       "Get \"{server}/hop/10\": ", "stopped after 10 redirects"},
      {"content length not digits",
       "{server}/a",
       {"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n" + std::string(20, 'x')},
       Stage::kSend,
       "Get \"{server}/a\": invalid Content-Length \"12abc\""},
      {"final answer", "{server}/a", {Redirect("/b"), Ok("done")}},
  };
  for (const GetCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server(c.answers);
    CountingSink sink;
    auto failure = Get(Request{WithServer(c.url, server), {}}, sink, FakeEnvironment(c.env).Lookup());
    EXPECT_EQ(sink.ends, 1);
    if (!c.stage) {
      EXPECT_FALSE(failure) << failure->message;
      EXPECT_EQ(sink.begins, 1);
      continue;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, *c.stage);
    EXPECT_TRUE(failure->message.starts_with(WithServer(c.messageStart, server))) << failure->message;
    EXPECT_TRUE(failure->message.ends_with(c.messageEnd)) << failure->message;
    if (!c.hidden.empty()) {
      EXPECT_EQ(failure->message.find(c.hidden), std::string::npos) << failure->message;
    }
    EXPECT_EQ(sink.begins, 0);
  }
}

TEST(Get, RedirectHopsKeepTheConnectionWhenTheirContentIsShort) {
  LoopbackServer server({Redirect("/b"), Redirect("/c", std::string(2000, 'm')), Ok("done")});
  CountingSink sink;
  EXPECT_FALSE(Get(Request{server.Origin() + "/a", {}}, sink, FakeEnvironment().Lookup()));
  EXPECT_EQ(sink.content, "done");
  EXPECT_EQ(server.requests(), 3);
  EXPECT_EQ(server.connections(), 1);
}

TEST(Get, LongOrEndlessRedirectContentIsDroppedWithItsConnection) {
  std::string endless = "HTTP/1.1 302 Found\r\nLocation: /c\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (int chunk = 0; chunk < 200; ++chunk) endless += "400\r\n" + std::string(1024, 'e') + "\r\n";
  LoopbackServer server({Redirect("/b", std::string(1 << 20, 'l')), endless, Ok("done")});
  CountingSink sink;
  EXPECT_FALSE(Get(Request{server.Origin() + "/a", {}}, sink, FakeEnvironment().Lookup()));
  EXPECT_EQ(sink.content, "done");
  EXPECT_EQ(server.connections(), 3);
}

TEST(Get, RedirectContentThatStallsIsGivenUp) {
  // Announces more than it sends and keeps the connection open.
  LoopbackServer server({"HTTP/1.1 302 Found\r\nLocation: /b\r\nContent-Length: 100\r\n\r\nonly this", Ok("done")});
  CountingSink sink;
  EXPECT_FALSE(Get(Request{server.Origin() + "/a", {}}, sink, FakeEnvironment().Lookup()));
  EXPECT_EQ(sink.content, "done");
  EXPECT_EQ(server.connections(), 2);
}

TEST(Get, AFoldedLineOfBlanksDoesNotEndTheHead) {
  LoopbackServer server({"HTTP/1.1 302 Found\r\nX-A: 1\r\n \r\nLocation: /b\r\nContent-Length: 0\r\n\r\n",
                         Ok("done", "X-A: 1\r\n\t\r\nX-B: 2\r\n")});
  CountingSink sink;
  EXPECT_FALSE(Get(Request{server.Origin() + "/a", {}}, sink, FakeEnvironment().Lookup()));
  EXPECT_EQ(sink.content, "done");
  EXPECT_EQ(server.requests(), 2);
}

// Writes down what a GET tells its observer.
class RecordingObserver : public Observer {
 public:
  void Requesting(int number, const Url& url) override {
    events.push_back("request " + std::to_string(number) + " " + url.String());
  }
  void Routed(const base::Result<ProxyChoice, ProxyRefusal>& route) override {
    if (!route.ok()) return events.push_back("route refused " + route.error().cause);
    events.push_back("route " + std::to_string(static_cast<int>(route->reason)) + " " + route->address);
  }
  void SentLine(std::string_view line) override { events.push_back("> " + std::string(line)); }
  void ReceivedLine(std::string_view line) override { events.push_back("< " + std::string(line)); }
  void Transferred(const TransferFacts& facts) override {
    transfers.push_back(facts);
    events.push_back("transferred");
  }
  void Redirected(const Url& next) override { events.push_back("redirect " + next.String()); }
  std::vector<std::string> events;
  std::vector<TransferFacts> transfers;
};

TEST(Get, AnObserverSeesRoutesHeadLinesAndFigures) {
  LoopbackServer server({Redirect("/b"), Ok("done", "Set-Cookie: a=1\r\n")});
  CountingSink sink;
  RecordingObserver observer;
  Request request{server.Origin() + "/a", {{"User-Agent", "agent/1"}}, &observer};
  ASSERT_EQ(Get(request, sink, FakeEnvironment{{"HTTPS_PROXY", "http://proxy.invalid:1"}}.Lookup()), std::nullopt);
  EXPECT_EQ(sink.content, "done");
  const std::string host = "Host: 127.0.0.1:" + server.Origin().substr(server.Origin().rfind(':') + 1);
  const std::string loopback = std::to_string(static_cast<int>(ProxyReason::kLoopback));
  const std::vector<std::string> expected = {
      "request 1 " + server.Origin() + "/a",
      "route " + loopback + " ",
      "> GET /a HTTP/1.1",
      "> " + host,
      "> User-Agent: agent/1",
      "> Accept-Encoding: gzip",
      "< HTTP/1.1 302 Found",
      "< Location: /b",
      "< Content-Length: 5",
      "transferred",
      "redirect " + server.Origin() + "/b",
      "request 2 " + server.Origin() + "/b",
      "route " + loopback + " ",
      "> GET /b HTTP/1.1",
      "> " + host,
      "> User-Agent: agent/1",
      "> Referer: " + server.Origin() + "/a",
      "> Accept-Encoding: gzip",
      "< HTTP/1.1 200 OK",
      "< Set-Cookie: a=1",
      "< Content-Length: 4",
      "transferred",
  };
  EXPECT_EQ(observer.events, expected);
  ASSERT_EQ(observer.transfers.size(), 2u);
  const TransferFacts& first = observer.transfers[0];
  const TransferFacts& second = observer.transfers[1];
  EXPECT_EQ(first.ip, "127.0.0.1");
  EXPECT_EQ(first.port, std::stol(server.Origin().substr(server.Origin().rfind(':') + 1)));
  EXPECT_TRUE(first.new_connection);
  EXPECT_FALSE(second.new_connection);  // the redirect's content was short: the connection served again
  EXPECT_FALSE(first.tls);
  EXPECT_EQ(first.decoded_bytes, 0u);  // a redirect's content is dropped
  EXPECT_EQ(second.content_bytes, 4u);
  EXPECT_EQ(second.decoded_bytes, 4u);
  EXPECT_GT(second.head_bytes, 0u);
  EXPECT_GE(second.total, second.first_byte);
}

}  // namespace
}  // namespace net
