/*
 * Makes HTTP GET requests through net::Get and delivers the body either in memory or in a file,
 * and builds the service's addresses and the names of saved files. ServiceRequest fills in a
 * request from the active policy and trace, and a sink takes the head and then the pieces of the
 * body. A failure comes back with the stage at which it arose, from which the two request
 * functions choose the message prefix before telling the trace.
 */
#include "helpers/http.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "helpers/progress.h"
#include "helpers/request_policy.h"
#include "helpers/trace.h"
#include "models/agent.h"
#include "net/client.h"
#include "net/url.h"
#include "os/descriptor.h"
#include "os/regular_file.h"
#include "os/system_error.h"
#include "os/write.h"

#ifndef ZELK_SERVICE_ORIGIN
#error "ZELK_SERVICE_ORIGIN must name the service's HTTPS origin"
#endif

namespace helpers {

namespace {

// These are joined directly to a failure's message, hence the colon and space at their ends.
constexpr std::string_view kSetupFailed = "request failed (setup): ";
constexpr std::string_view kCreateFailed = "request failed (create): ";
constexpr std::string_view kReadFailed = kResponseReadFailed;
constexpr std::string_view kSaveCreateFailed = "save failed (create): ";
constexpr std::string_view kSaveWriteFailed = "save failed (write): ";

// The system's text for an error number, starting in lower case.
std::string SystemErrorText(int number) { return os::SystemErrorText(number, os::ErrorTextCase::kLowerFirst); }

// The policy and the trace are looked up anew for each request, so a change to either applies from
// the next request on. The observer is null when no trace is active.
net::Request ServiceRequest(std::string_view url) {
  net::Request request;
  request.url = std::string(url);
  request.fields.push_back({"User-Agent", models::UserAgentHttpHeader});
  request.observer = ActiveTrace();
  request.fail_on_error_status = ActiveRequestPolicy().checkStatus;
  request.silence_limit = ActiveRequestPolicy().readTimeout;
  return request;
}

// Tells the trace, when there is one, how a request ended.
void TraceOutcome(const base::Error& error, std::string_view saved = {}) {
  Trace* trace = ActiveTrace();
  if (trace == nullptr) return;
  if (error) {
    // The message may contain the request's address, so it passes through RedactedAddress before
    // it enters the trace.
    trace->Fact("failed: " + RedactedAddress(*error));
  } else if (!saved.empty()) {
    trace->Fact("saved: " + std::string(saved));
  }
}

// Keeps the whole body in memory; a large body grows in a mapping without
// being copied.
class MemorySink : public net::ResponseSink {
 public:
  base::Error Begin(const net::Response&) override { return std::nullopt; }
  base::Error Write(std::string_view piece) override {
    // Running out of memory becomes an error for net::Get to return, rather than an exception
    // thrown through it.
    try {
      body.Append(piece);
    } catch (const std::bad_alloc&) {
      return std::string(kOutOfMemory);
    }
    return std::nullopt;
  }
  mem::GrowingBlock body;
};

// Opens the target file when the head arrives and writes each piece into it.
class FileSink : public net::ResponseSink {
 public:
  // Copies the directory, so the caller's view need not outlive the constructor.
  explicit FileSink(std::string_view localPath) : localPath_(localPath) {}
  // Closes the file also when the sink is dropped without End having been called.
  ~FileSink() override { End(); }
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  base::Error Begin(const net::Response& head) override {
    std::string announced =
        AnnouncedName(head.Get("Content-Disposition").value_or(""), head.Get("filename").value_or(""));
    // `path` is set before anything can fail, because MakeGetRequestAndSaveBinary reports it for a
    // failed open too. SavedName leaves a single path component, so the announced name cannot
    // choose another directory.
    path = localPath_ + "/" + SavedName(announced);
    // c_str() would end at the NUL, and a file with a shorter name than `path` would be opened.
    if (path.find('\0') != std::string::npos) return "open " + path + ": " + SystemErrorText(EINVAL);
    // Only a regular file is written: a FIFO, socket or device in its place
    // would block or swallow the data.
    base::Result<os::Descriptor, os::FileError> opened =
        os::OpenRegularFileForWriting(path.c_str(), os::WriteMode::kTruncate, 0666);
    if (!opened.ok()) {
      const os::FileError& error = opened.error();
      // An error number of 0 means there is no system error to describe, so the reason is given
      // instead.
      return "open " + path + ": " + (error.number != 0 ? SystemErrorText(error.number) : error.reason);
    }
    fd_ = std::move(opened).value();
    return std::nullopt;
  }

  base::Error Write(std::string_view piece) override {
    // The result is an error number, with 0 for success.
    if (int error = os::WriteAllToFile(fd_.get(), piece)) return "write " + path + ": " + SystemErrorText(error);
    return std::nullopt;
  }

  // Closes the file before the answer's connection goes; errors from closing are ignored.
  void End() override { fd_.Reset(-1); }

  std::string path;

 private:
  std::string localPath_;
  os::Descriptor fd_;
};

// Every stage but kSetup gets the "create" prefix, so callers sort out failures of receiving and
// of the sink first.
std::string RequestFailure(const net::Failure& failure) {
  return std::string(failure.stage == net::Stage::kSetup ? kSetupFailed : kCreateFailed) + failure.message;
}

}  // namespace

std::string ServiceBaseAddress() { return std::string(ZELK_SERVICE_ORIGIN) + "/leet/search"; }

std::string QueryEscape(std::string_view text) { return net::QueryEscape(text); }

// The number of slashes in the whole path picks the word: "/a/b" has two and gives the base
// address, twoSlashWord and "/a/b", joined without separators. With any other count than two or
// three, or an empty word, the result is the base address alone, without the path. A path that
// does not start with a slash gives nullopt.
std::optional<std::string> RemotePathAddress(std::string_view remotePath, std::string_view twoSlashWord,
                                             std::string_view threeSlashWord) {
  if (remotePath.empty() || remotePath[0] != '/') return std::nullopt;
  auto slashes = std::count(remotePath.begin(), remotePath.end(), '/');
  std::string_view word = slashes == 2 ? twoSlashWord : slashes == 3 ? threeSlashWord : std::string_view();
  std::string address = ServiceBaseAddress();
  if (!word.empty()) address.append(word).append(remotePath);
  return address;
}

base::Result<mem::GrowingBlock> MakeGetRequest(std::string_view url) {
  MemorySink sink;
  if (auto failure = net::Get(ServiceRequest(url), sink)) {
    // MemorySink fails a write only for lack of memory, and that is reported as a failure to read
    // the response.
    bool reading = failure->stage == net::Stage::kReceive || failure->stage == net::Stage::kSinkWrite;
    std::string error = reading ? std::string(kReadFailed) + failure->message : RequestFailure(*failure);
    TraceOutcome(error);
    return base::Fail(std::move(error));
  }
  // The body is a member of `sink`, not a local variable, so it would not be moved without
  // std::move.
  return std::move(sink.body);
}

base::Result<std::string, SaveFailure> MakeGetRequestAndSaveBinary(std::string_view url, std::string_view localPath,
                                                                   Progress progress) {
  net::Request request = ServiceRequest(url);
  request.fields.push_back({"Accept", "application/octet-stream"});
  FileSink sink(localPath);
  // A progress line while it downloads, on a terminal only, and not amid trace lines.
  std::optional<ProgressSink> shown;
  // `shown` wraps `sink` and is declared after it, so it is destroyed first.
  if (progress == Progress::kOnTerminal && !TracesToStandardError()) shown.emplace(sink);
  std::optional<net::Failure> failure = shown ? net::Get(request, *shown) : net::Get(request, sink);
  if (!failure) {
    // The trace reads the path before the next line moves it away.
    TraceOutcome(std::nullopt, sink.path);
    return std::move(sink.path);
  }
  SaveFailure saveFailure;
  switch (failure->stage) {
    case net::Stage::kSinkBegin: saveFailure = {sink.path, std::string(kSaveCreateFailed) + failure->message}; break;
    // A failed receive counts as a failed write here, unlike in MakeGetRequest, and carries the
    // file's path. Failures in the default case name no file.
    case net::Stage::kSinkWrite:
    case net::Stage::kReceive: saveFailure = {sink.path, std::string(kSaveWriteFailed) + failure->message}; break;
    default: saveFailure = {"", RequestFailure(*failure)};
  }
  TraceOutcome(saveFailure.message);
  return base::Fail(std::move(saveFailure));
}

// Takes the first non-empty name after a "filename=", else the separate field. In `filename="";
// filename="b"` the first name is empty, so the search goes on and finds b. The form "filename*="
// does not match the key.
std::string AnnouncedName(std::string_view contentDisposition, std::string_view filenameField) {
  constexpr std::string_view kKey = "filename=";
  for (size_t at = contentDisposition.find(kKey); at != std::string_view::npos;
       at = contentDisposition.find(kKey, at + 1)) {
    std::string_view rest = contentDisposition.substr(at + kKey.size());
    if (!rest.empty() && rest[0] == '"') rest.remove_prefix(1);
    // Without a closing quote, find gives npos and the rest of the field is taken.
    std::string_view name = rest.substr(0, rest.find('"'));
    if (!name.empty()) return std::string(name);
  }
  return std::string(filenameField);
}

// Keeps what follows the last slash: "x/a.bin" gives "a.bin". "x/" leaves nothing, and "." and
// ".." name directories, so these get the default name.
std::string SavedName(std::string_view announced) {
  size_t slash = announced.rfind('/');
  std::string_view name = slash == std::string_view::npos ? announced : announced.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return "default-filename";
  return std::string(name);
}

}  // namespace helpers
