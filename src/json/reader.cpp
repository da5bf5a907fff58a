#include "json/reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "json/scan.h"
#include "json/tree_builder.h"
#include "json/utf8.h"

namespace json {

namespace {

// What a byte means inside a string.
enum : std::uint8_t { kPlain = 0, kQuote, kBackslash, kControl, kHigh };

constexpr std::array<std::uint8_t, 256> MakeStringClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 0; c < 0x20; ++c) classes[c] = kControl;
  for (int c = 0x80; c < 0x100; ++c) classes[c] = kHigh;
  classes['"'] = kQuote;
  classes['\\'] = kBackslash;
  return classes;
}
constexpr std::array<std::uint8_t, 256> kStringClass = MakeStringClasses();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One parse over a text; the values under construction live in `tree_`,
// the open containers on `frames_`.
class Parser {
 public:
  explicit Parser(std::string_view text) : p_(text.data()), end_(text.data() + text.size()), tree_(text.size()) {}

  std::optional<Value> Run();

 private:
  struct Frame {
    std::size_t start;  // tree_ mark of the container's first entry
    bool object;
  };

  void SkipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool ParseString();
  bool ParseEscapedString(const char* start);
  bool ParseNumber();
  bool ParseLiteral(std::string_view word);

  const char* p_;
  const char* end_;
  detail::TreeBuilder tree_;
  std::vector<Frame> frames_;
  std::string scratch_;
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
    p_ = SkipPlainStringBytes(p_, end_);
    while (p_ != end_ && kStringClass[static_cast<unsigned char>(*p_)] == kPlain) ++p_;
    if (p_ == end_) return false;
    switch (kStringClass[static_cast<unsigned char>(*p_)]) {
      case kQuote:
        tree_.PushText(std::string_view(start, static_cast<std::size_t>(p_ - start)));
        ++p_;
        return true;
      case kHigh: {
        const std::size_t length = Utf8SequenceLength(p_, end_);
        if (length == 0) return ParseEscapedString(start);
        p_ += length;
        break;
      }
      case kBackslash:
        return ParseEscapedString(start);
      default:
        return false;  // raw control character
    }
  }
}

// Continues a string at p_ (an escape or an invalid byte), building the text
// in scratch_.
bool Parser::ParseEscapedString(const char* start) {
  scratch_.assign(start, p_);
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
    p_ = SkipPlainStringBytes(p_, end_);
    while (p_ != end_ && kStringClass[static_cast<unsigned char>(*p_)] == kPlain) ++p_;
    scratch_.append(run, p_);
    if (p_ == end_) return false;
    switch (kStringClass[static_cast<unsigned char>(*p_)]) {
      case kQuote:
        tree_.PushText(scratch_);
        ++p_;
        return true;
      case kHigh: {
        const std::size_t length = Utf8SequenceLength(p_, end_);
        if (length == 0) {
          AppendUtf8(scratch_, kReplacementCharacter);
          ++p_;
        } else {
          scratch_.append(p_, length);
          p_ += length;
        }
        break;
      }
      case kBackslash: {
        ++p_;
        if (p_ == end_) return false;
        const char escape = *p_++;
        switch (escape) {
          case '"': scratch_ += '"'; break;
          case '\\': scratch_ += '\\'; break;
          case '/': scratch_ += '/'; break;
          case 'b': scratch_ += '\b'; break;
          case 'f': scratch_ += '\f'; break;
          case 'n': scratch_ += '\n'; break;
          case 'r': scratch_ += '\r'; break;
          case 't': scratch_ += '\t'; break;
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
            if (unit >= 0xd800 && unit < 0xe000) unit = kReplacementCharacter;
            AppendUtf8(scratch_, unit);
            break;
          }
          default:
            return false;
        }
        break;
      }
      default:
        return false;  // raw control character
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
  if (fraction == fraction_end && exponent == integer_end && integer_length <= 15) {
    // A short integer is exact in a double.
    std::int64_t whole = 0;
    for (const char* c = integer; c != integer_end; ++c) whole = whole * 10 + (*c - '0');
    double number = static_cast<double>(whole);
    tree_.PushNumber(negative ? -number : number);
    return true;
  }
  double number = 0;
  auto [stop, error] = std::from_chars(start, p_, number);
  if (error == std::errc::result_out_of_range) {
    const std::string_view exponent_text =
        exponent == integer_end ? std::string_view() : std::string_view(exponent, static_cast<std::size_t>(p_ - exponent));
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

}  // namespace json
