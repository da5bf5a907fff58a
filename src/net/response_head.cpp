#include "net/response_head.h"

#include <charconv>
#include <utility>

#include "text/ascii.h"

namespace net {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Without blanks before, and blanks and the line end after.
std::string_view TrimBlanks(std::string_view text) { return text::TrimEnd(text::TrimStart(text), " \t\r\n"); }

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The three digits after the version of a status line; 0 when they are not there.
int StatusCode(std::string_view line) {
  size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return 0;
  std::string_view digits = line.substr(blank + 1, 3);
  int status = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), status);
  return error == std::errc() && end == digits.data() + digits.size() ? status : 0;
}

// What follows the three digits of a status line, trimmed.
std::string_view ReasonPhrase(std::string_view line) {
  size_t blank = line.find(' ');
  if (blank == std::string_view::npos || line.size() <= blank + 4) return {};
  return TrimBlanks(line.substr(blank + 4));
}

// One Content-Length value without leading zeros ("0" for zero); nothing
// when it is not a run of digits.
std::optional<std::string_view> LengthDigits(std::string_view value) {
  value = text::Trim(value);
  if (value.empty()) return std::nullopt;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  while (value.size() > 1 && value.front() == '0') value.remove_prefix(1);
  return value;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Checks every Content-Length field, each possibly a comma-separated list:
// the agreed length (nothing without one, or when it does not fit), or why
// the fields cannot frame the content.
base::Result<std::optional<std::uint64_t>> AgreedLength(const Response& head) {
  std::optional<std::string_view> agreed;
  for (const Field& field : head.fields) {
    if (!text::EqualsIgnoringAsciiCase(field.name, "Content-Length")) continue;
    std::string_view rest = field.value;
    while (true) {
      size_t comma = rest.find(',');
      std::string_view element = rest.substr(0, comma);
      std::optional<std::string_view> digits = LengthDigits(element);
      if (!digits) return base::Fail("invalid Content-Length " + Quoted(field.value));
      if (agreed && *agreed != *digits) {
        return base::Fail("conflicting Content-Length values " + Quoted(*agreed) + " and " + Quoted(*digits));
      }
      agreed = digits;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  std::optional<std::uint64_t> length;
  if (!agreed) return length;
  std::uint64_t digits = 0;
  auto [end, error] = std::from_chars(agreed->data(), agreed->data() + agreed->size(), digits);
  if (error == std::errc()) length = digits;
  return length;
}

// The last non-empty element of the comma-separated lists, trimmed; empty
// when there is none.
std::string_view FinalCoding(const std::vector<std::string>& lists) {
  for (auto list = lists.rbegin(); list != lists.rend(); ++list) {
    std::string_view rest = *list;
    while (!rest.empty()) {
      size_t comma = rest.rfind(',');
      std::string_view element = TrimBlanks(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
      if (!element.empty()) return element;
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
    }
  }
  return {};
}

}  // namespace

std::optional<std::string_view> Response::Get(std::string_view name) const {
  for (const Field& field : fields) {
    if (text::EqualsIgnoringAsciiCase(field.name, name)) return std::string_view(field.value);
  }
  return std::nullopt;
}

bool HeadReader::Take(std::string_view line) {
  if (done_) return false;  // trailers
  if (line.starts_with("HTTP/")) {
    head_ = Response{};
    head_.status = StatusCode(line);
    if (head_.status != 0) head_.reason = std::string(ReasonPhrase(line));
    saw_status_line_ = true;
    return false;
  }
  if (line == "\r\n" || line == "\n" || line.empty()) {
    if (head_.status >= 100 && head_.status < 200) {
      head_ = Response{};  // an interim answer: the real one follows
      return false;
    }
    done_ = true;
    return true;
  }
  if (IsBlank(line.front())) {
    // A continuation of the previous field; one holding only blanks adds nothing.
    std::string_view more = TrimBlanks(line);
    if (!head_.fields.empty() && !more.empty()) {
      std::string& value = head_.fields.back().value;
      if (!value.empty()) value += ' ';
      value += more;
    }
    return false;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  head_.fields.push_back(Field{std::string(line.substr(0, colon)), std::string(TrimBlanks(line.substr(colon + 1)))});
  if (text::EqualsIgnoringAsciiCase(head_.fields.back().name, "Transfer-Encoding")) {
    head_.transfer_encodings.push_back(head_.fields.back().value);
  }
  return false;
}

base::Result<ContentPlan> PlanContent(const Response& head) {
  base::Result<std::optional<std::uint64_t>> length = AgreedLength(head);
  if (!length.ok()) return base::Fail(std::move(length).error());
  ContentPlan plan;
  plan.length = *length;
  if (auto encoding = head.Get("Content-Encoding")) plan.gzip = text::EqualsIgnoringAsciiCase(*encoding, "gzip");
  if (!head.transfer_encodings.empty()) {
    plan.length.reset();
    plan.chunked = text::EqualsIgnoringAsciiCase(FinalCoding(head.transfer_encodings), "chunked");
  }
  if (IsRedirectStatus(head.status)) {
    if (auto target = head.Get("Location"); target && !target->empty()) plan.location = std::string(*target);
  }
  return plan;
}

}  // namespace net
