// The head of an HTTP answer, read from its header lines as they arrive, and
// the facts in it that decide how the content is handled. Knows nothing of
// the transport: lines go in as the HTTP layer hands them over, each with its
// line end (status line, field lines, continuation lines, the empty line).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace net {

struct Field {
  std::string name;
  std::string value;
};

// The head of one answer.
struct Response {
  int status = 0;
  std::vector<Field> fields;  // in arrival order, values without surrounding blanks
  std::string reason;         // the status line's reason phrase, trimmed; empty when it has none
  // The value of each Transfer-Encoding field line as it stood on its own
  // line, in arrival order: the transport frames the content by these and
  // does not join continuation lines to them.
  std::vector<std::string> transfer_encodings;

  // The first value of the field, its name matched without letter case.
  std::optional<std::string_view> Get(std::string_view name) const;
};

// Collects header lines into the head of the final answer. A line starting
// with "HTTP/" begins a new head; a line starting with a blank continues the
// previous field's value (but not the Transfer-Encoding line as the transport
// reads it); only an empty line ends a head; the heads of interim answers
// (1xx) are dropped. Lines after the final head (trailers) are ignored.
class HeadReader {
 public:
  // Takes one header line; true when it ended the final head.
  bool Take(std::string_view line);
  bool done() const { return done_; }
  bool saw_status_line() const { return saw_status_line_; }
  const Response& head() const { return head_; }

 private:
  Response head_;
  bool saw_status_line_ = false;
  bool done_ = false;
};

// How the content of an answer is to be handled, read from its head.
struct ContentPlan {
  // The announced length when it frames the content; absent without
  // Content-Length, with any Transfer-Encoding (which overrides it), or when
  // it does not fit.
  std::optional<std::uint64_t> length;
  bool gzip = false;  // Content-Encoding is gzip (letter case aside)
  // The final transfer coding is chunked (the last element of the
  // Transfer-Encoding lines, letter case aside). Any other Transfer-Encoding
  // leaves the end to the connection's close.
  bool chunked = false;
  // Set for a redirect status (301, 302, 303, 307, 308) with a non-empty Location.
  std::optional<std::string> location;
};

// Reads the fields of a complete head that decide how its content is handled.
// The error: the head cannot frame a message (a Content-Length that is not a
// run of digits, or Content-Length values that differ).
base::Result<ContentPlan> PlanContent(const Response& head);

}  // namespace net
