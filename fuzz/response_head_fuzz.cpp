// Feeds arbitrary bytes to the head reader line by line, as the HTTP layer
// hands them over, plans the content of the head, and decodes what follows
// the head when it says gzip, whole and in two pieces. Checks what the client
// relies on: values and the reason phrase without surrounding blanks, a
// length only from agreeing runs of digits, a location only on a redirect,
// gzip only when announced, a saved name that stays in its directory, and
// decoding that does not depend on how the content is cut.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "helpers/http.h"
#include "net/gzip_decoder.h"
#include "net/response_head.h"
#include "text/ascii.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsBlankOrLineEnd(char c) { return IsBlank(c) || c == '\r' || c == '\n'; }

// Each element of each Content-Length field, with its leading zeros and blanks removed.
bool EveryLengthIs(const net::Response& head, std::uint64_t length) {
  std::string expected = std::to_string(length);
  for (const net::Field& field : head.fields) {
    if (!text::EqualsIgnoringAsciiCase(field.name, "Content-Length")) continue;
    std::string_view rest = field.value;
    while (true) {
      size_t comma = rest.find(',');
      std::string_view element = rest.substr(0, comma);
      while (!element.empty() && IsBlank(element.front())) element.remove_prefix(1);
      while (!element.empty() && IsBlank(element.back())) element.remove_suffix(1);
      while (element.size() > 1 && element.front() == '0') element.remove_prefix(1);
      if (element != expected) return false;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return true;
}

struct Decoded {
  std::string content;
  bool failed = false;
};

Decoded Gunzip(std::string_view first, std::string_view second) {
  Decoded decoded;
  net::GzipDecoder decoder([&decoded](std::string_view piece) -> base::Error {
    decoded.content.append(piece);
    return std::nullopt;
  });
  decoded.failed = decoder.Feed(first) || decoder.Feed(second) || decoder.Finish();
  return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  net::HeadReader reader;
  size_t at = 0;
  bool ended = false;
  while (at < input.size() && !ended) {
    size_t newline = input.find('\n', at);
    size_t end = newline == std::string_view::npos ? input.size() : newline + 1;
    ended = reader.Take(input.substr(at, end - at));
    at = end;
  }
  Check(ended == reader.done());
  const net::Response& head = reader.head();
  for (const net::Field& field : head.fields) {
    Check(field.name.find(':') == std::string::npos && field.name.find('\n') == std::string::npos);
    Check(field.value.find('\n') == std::string::npos);
    Check(field.value.empty() || (!IsBlank(field.value.front()) && !IsBlankOrLineEnd(field.value.back())));
  }

  Check(head.status != 0 || head.reason.empty());
  Check(head.reason.find('\n') == std::string::npos);
  Check(head.reason.empty() || (!IsBlank(head.reason.front()) && !IsBlankOrLineEnd(head.reason.back())));

  const base::Result<net::ContentPlan> planned = net::PlanContent(head);
  bool hasLength = head.Get("Content-Length").has_value();
  Check(hasLength || planned.ok());
  const net::ContentPlan plan = planned.ok() ? *planned : net::ContentPlan{};
  Check(hasLength || !plan.length);
  if (plan.length) Check(EveryLengthIs(head, *plan.length));
  if (plan.location) {
    int status = head.status;
    Check(status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
    Check(!plan.location->empty() && *plan.location == *head.Get("Location"));
  }
  if (plan.gzip) {
    std::string_view encoding = *head.Get("Content-Encoding");
    Check(encoding.size() == 4);
    for (size_t i = 0; i < 4; ++i) Check((encoding[i] | 0x20) == "gzip"[i]);
  }

  std::string saved = helpers::SavedName(
      helpers::AnnouncedName(head.Get("Content-Disposition").value_or(""), head.Get("filename").value_or("")));
  Check(!saved.empty() && saved != "." && saved != ".." && saved.find('/') == std::string::npos);

  if (ended && plan.gzip) {
    std::string_view content = input.substr(at);
    Decoded whole = Gunzip(content, "");
    Decoded cut = Gunzip(content.substr(0, content.size() / 3), content.substr(content.size() / 3));
    Check(whole.failed == cut.failed);
    if (!whole.failed) Check(whole.content == cut.content);
  }
  return 0;
}
