#include "json/reader.h"

#include <array>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "json/powers.h"
#include "json/scan.h"
#include "json/tree_builder.h"
#include "mem/pages.h"
#include "text/utf8.h"
#include "text/ascii.h"

namespace json {

namespace {

using text::IsDigit;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends the UTF-8 form of `code_point` (not a surrogate) to `text`.
void AppendCodePoint(mem::GrowingBlock& text, std::uint32_t code_point) {
  char* out = text.Room(4);
  text.Commit(static_cast<std::size_t>(text::EncodeUtf8(out, code_point) - out));
}

// One parse over a text; the values under construction live in `tree_`,
// the open containers on `frames_`.
class Parser {
 public:
  // A parser of `text`; with `used_up`, the block that holds `text`, whose
  // pages it gives back as it passes them.
  explicit Parser(std::string_view text, mem::GrowingBlock* used_up = nullptr)
      : p_(text.data()), end_(text.data() + text.size()), tree_(text.size()), used_up_(used_up) {}

  std::optional<Value> Run();

 private:
  struct Frame {
    std::size_t start;  // tree_ mark of the container's first entry
    bool object;
  };

  void SkipSpace() {
    // Most tokens follow without blanks; every blank is at most ' '.
    while (p_ != end_ && static_cast<unsigned char>(*p_) <= ' ' &&
           (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
      ++p_;
    }
  }
  bool ParseString();
  bool ParseEscapedString(const char* start);
  bool ParseNumber();
  bool ParseLiteral(std::string_view word);
  // Gives back the pages of the used-up block that lie before p_, once
  // another huge page has been passed: nothing behind p_ is read again
  // (texts are copied into the tree).
  void Passed() noexcept {
    if (used_up_ == nullptr) return;
    const auto offset = static_cast<std::size_t>(p_ - used_up_->data());
    if (offset - discarded_ < mem::kHugePage) return;
    used_up_->DiscardPages(discarded_, offset);
    discarded_ = offset / mem::kHugePage * mem::kHugePage;
  }

  const char* p_;
  const char* end_;
  detail::TreeBuilder tree_;
  mem::GrowingBlock* used_up_;
  std::size_t discarded_ = 0;  // bytes of used_up_ before this have been given back
  std::vector<Frame> frames_;
  mem::GrowingBlock scratch_;  // a text with escapes, as decoded so far
};

std::optional<Value> Parser::Run() {
  SkipSpace();
  for (;;) {
    // A value starts at p_.
    if (p_ == end_) return std::nullopt;
    switch (*p_) {
      case '{':
      case '[': {
        if (frames_.size() >= kMaxDepth) return std::nullopt;
        const bool object = *p_ == '{';
        ++p_;
        SkipSpace();
        if (p_ != end_ && *p_ == (object ? '}' : ']')) {
          ++p_;
          if (object) {
            tree_.PushEmptyObject();
          } else {
            tree_.PushEmptyArray();
          }
          break;
        }
        frames_.push_back({tree_.Mark(), object});
        if (object) {
          if (p_ == end_ || *p_ != '"' || !ParseString()) return std::nullopt;
          SkipSpace();
          if (p_ == end_ || *p_ != ':') return std::nullopt;
          ++p_;
          SkipSpace();
        }
        continue;  // the first element or member value
      }
      case '"':
        if (!ParseString()) return std::nullopt;
        break;
      case 't':
      case 'f':
      case 'n':
        if (!ParseLiteral(*p_ == 't' ? "true" : *p_ == 'f' ? "false" : "null")) return std::nullopt;
        break;
      default:
        if (!ParseNumber()) return std::nullopt;
        break;
    }
    // A value ended: close containers until one wants another entry.
    for (;;) {
      SkipSpace();
      if (frames_.empty()) {
        if (p_ != end_) return std::nullopt;
        return tree_.Finish();
      }
      if (p_ == end_) return std::nullopt;
      const Frame& frame = frames_.back();
      if (*p_ == ',') {
        ++p_;
        SkipSpace();
        if (frame.object) {
          if (p_ == end_ || *p_ != '"' || !ParseString()) return std::nullopt;
          SkipSpace();
          if (p_ == end_ || *p_ != ':') return std::nullopt;
          ++p_;
          SkipSpace();
        }
        Passed();
        break;  // the next value
      }
      if (*p_ != (frame.object ? '}' : ']')) return std::nullopt;
      ++p_;
      if (frame.object) {
        tree_.CloseObject(frame.start);
      } else {
        tree_.CloseArray(frame.start);
      }
      frames_.pop_back();
    }
  }
}

bool Parser::ParseLiteral(std::string_view word) {
  if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) {
    return false;
  }
  p_ += word.size();
  if (word[0] == 'n') {
    tree_.PushNull();
  } else {
    tree_.PushBoolean(word[0] == 't');
  }
  return true;
}

// p_ is at the opening quote. Plain strings are taken as they stand; the
// first escape or invalid UTF-8 byte switches to ParseEscapedString.
bool Parser::ParseString() {
  const char* start = ++p_;
  for (;;) {
    p_ = scan::Find<scan::Stop::kReader>(p_, end_);
    if (p_ == end_) return false;
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      const std::string_view text(start, static_cast<std::size_t>(p_ - start));
      if (end_ - start >= 16) {
        tree_.PushTextWithSlack(text);
      } else {
        tree_.PushText(text);
      }
      ++p_;
      return true;
    }
    if (c == '\\') return ParseEscapedString(start);
    if (c < 0x80) return false;  // raw control character
    // Runs of non-ASCII characters are checked without going back to the scan.
    do {
      const std::size_t length = text::Utf8SequenceLength(p_, end_);
      if (length == 0) return ParseEscapedString(start);
      p_ += length;
    } while (p_ != end_ && static_cast<unsigned char>(*p_) >= 0x80);
  }
}

// Continues a string at p_ (an escape or an invalid byte), building the text
// in scratch_.
bool Parser::ParseEscapedString(const char* start) {
  scratch_.Truncate(0);
  scratch_.Append({start, static_cast<std::size_t>(p_ - start)});
  auto read_hex4 = [this](std::uint32_t& unit) {
    if (end_ - p_ < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexValue(p_[i]);
      if (digit < 0) return false;
      unit = unit * 16 + static_cast<std::uint32_t>(digit);
    }
    p_ += 4;
    return true;
  };
  for (;;) {
    const char* run = p_;
    p_ = scan::Find<scan::Stop::kReader>(p_, end_);
    scratch_.Append({run, static_cast<std::size_t>(p_ - run)});
    if (p_ == end_) return false;
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      tree_.PushText(scratch_.view());
      ++p_;
      return true;
    }
    if (c >= 0x80) {
      const std::size_t length = text::Utf8SequenceLength(p_, end_);
      if (length == 0) {
        AppendCodePoint(scratch_, text::kReplacementCharacter);
        ++p_;
      } else {
        scratch_.Append({p_, length});
        p_ += length;
      }
      continue;
    }
    if (c != '\\') return false;  // raw control character
    ++p_;
    if (p_ == end_) return false;
    const char escape = *p_++;
    switch (escape) {
      case '"':
      case '\\':
      case '/': AppendCodePoint(scratch_, static_cast<unsigned char>(escape)); break;
      case 'b': AppendCodePoint(scratch_, '\b'); break;
      case 'f': AppendCodePoint(scratch_, '\f'); break;
      case 'n': AppendCodePoint(scratch_, '\n'); break;
      case 'r': AppendCodePoint(scratch_, '\r'); break;
      case 't': AppendCodePoint(scratch_, '\t'); break;
      case 'u': {
        std::uint32_t unit;
        if (!read_hex4(unit)) return false;
        if (unit >= 0xd800 && unit < 0xdc00 && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
          // A high surrogate pairs with an immediately following low one.
          const char* mark = p_;
          p_ += 2;
          std::uint32_t low;
          if (read_hex4(low) && low >= 0xdc00 && low < 0xe000) {
            unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
          } else {
            p_ = mark;  // the second escape is read on its own
          }
        }
        if (unit >= 0xd800 && unit < 0xe000) unit = text::kReplacementCharacter;
        AppendCodePoint(scratch_, unit);
        break;
      }
      default: return false;
    }
  }
}

// Number of the decimal exponent of the first significant digit, for telling
// overflow from underflow; the exponent part saturates.
long long MagnitudeOrder(std::string_view integer, std::string_view fraction, std::string_view exponent) {
  long long exp = 0;
  bool negative = false;
  std::size_t i = 0;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    negative = exponent[0] == '-';
    i = 1;
  }
  for (; i < exponent.size(); ++i) {
    if (exp < 1000000000) exp = exp * 10 + (exponent[i] - '0');
  }
  if (negative) exp = -exp;
  for (std::size_t k = 0; k < integer.size(); ++k) {
    if (integer[k] != '0') return static_cast<long long>(integer.size() - 1 - k) + exp;
  }
  for (std::size_t k = 0; k < fraction.size(); ++k) {
    if (fraction[k] != '0') return -static_cast<long long>(k + 1) + exp;
  }
  return -1;  // zero
}

bool Parser::ParseNumber() {
  const char* start = p_;
  const bool negative = *p_ == '-';
  if (negative) ++p_;
  const char* integer = p_;
  if (p_ == end_ || !IsDigit(*p_)) return false;
  if (*p_ == '0') {
    ++p_;
  } else {
    while (p_ != end_ && IsDigit(*p_)) ++p_;
  }
  const char* integer_end = p_;
  const char* fraction = p_;
  const char* fraction_end = p_;
  const char* exponent = p_;
  if (p_ != end_ && *p_ == '.') {
    fraction = ++p_;
    if (p_ == end_ || !IsDigit(*p_)) return false;
    while (p_ != end_ && IsDigit(*p_)) ++p_;
    fraction_end = p_;
  }
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    exponent = ++p_;
    if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_ || !IsDigit(*p_)) return false;
    while (p_ != end_ && IsDigit(*p_)) ++p_;
  }
  const std::size_t integer_length = static_cast<std::size_t>(integer_end - integer);
  const std::size_t fraction_length = static_cast<std::size_t>(fraction_end - fraction);
  if (FLT_EVAL_METHOD == 0 && integer_length + fraction_length <= 15) {
    // Up to 15 digits are exact in a double, and so is every power of ten
    // up to 1e22: one multiplication or division then rounds correctly.
    std::int64_t digits = 0;
    for (const char* c = integer; c != integer_end; ++c) digits = digits * 10 + (*c - '0');
    for (const char* c = fraction; c != fraction_end; ++c) digits = digits * 10 + (*c - '0');
    long power = -static_cast<long>(fraction_length);
    if (exponent != integer_end) {
      const char* c = exponent;
      const bool minus = *c == '-';
      if (*c == '+' || *c == '-') ++c;
      long value = 0;
      for (; c != p_ && value < 1000; ++c) value = value * 10 + (*c - '0');
      power += minus ? -value : value;
    }
    if (power >= -22 && power <= 22) {
      double number = static_cast<double>(digits);
      number = power < 0 ? number / kPowersOfTen[-power] : number * kPowersOfTen[power];
      tree_.PushNumber(negative ? -number : number);
      return true;
    }
  }
  double number = 0;
  auto [stop, error] = std::from_chars(start, p_, number);
  if (error == std::errc::result_out_of_range) {
    const std::string_view exponent_text = exponent == integer_end
                                               ? std::string_view()
                                               : std::string_view(exponent, static_cast<std::size_t>(p_ - exponent));
    const long long order = MagnitudeOrder({integer, integer_length},
                                           {fraction, static_cast<std::size_t>(fraction_end - fraction)},
                                           exponent_text);
    if (order >= 0) {
      tree_.PushNull();  // too large for a double
      return true;
    }
    number = negative ? -0.0 : 0.0;
  } else if (error != std::errc() || stop != p_) {
    return false;
  }
  tree_.PushNumber(number);
  return true;
}

}  // namespace

std::optional<Value> Parse(std::string_view text) {
  Parser parser(text);
  return parser.Run();
}

std::optional<Value> Parse(mem::GrowingBlock text) {
  Parser parser(text.view(), &text);
  return parser.Run();
}

}  // namespace json
