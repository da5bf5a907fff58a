#include "json/writer.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "json/arena.h"
#include "json/powers.h"
#include "mem/pages.h"
#include "json/scan.h"
#include "text/utf8.h"

namespace json {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Writes `\u` and four lower-case hexadecimal digits at `out`; returns the end.
char* WriteUnicodeEscape(char* out, std::uint32_t unit) noexcept {
  out[0] = '\\';
  out[1] = 'u';
  out[2] = kHexDigits[(unit >> 12) & 0xf];
  out[3] = kHexDigits[(unit >> 8) & 0xf];
  out[4] = kHexDigits[(unit >> 4) & 0xf];
  out[5] = kHexDigits[unit & 0xf];
  return out + 6;
}

// Writes the escaped form of the ASCII byte `byte` at `out`; returns the end.
char* WriteAsciiEscape(char* out, unsigned char byte) noexcept {
  char short_form = 0;
  switch (byte) {
    case '"': short_form = '"'; break;
    case '\\': short_form = '\\'; break;
    case '\b': short_form = 'b'; break;
    case '\f': short_form = 'f'; break;
    case '\n': short_form = 'n'; break;
    case '\r': short_form = 'r'; break;
    case '\t': short_form = 't'; break;
    default: return WriteUnicodeEscape(out, byte);  // other controls, < > &
  }
  out[0] = '\\';
  out[1] = short_form;
  return out + 2;
}

// Whether the three bytes at `p` are U+2028 or U+2029.
bool IsLineOrParagraphSeparator(const char* p) noexcept {
  return static_cast<unsigned char>(p[0]) == 0xe2 && static_cast<unsigned char>(p[1]) == 0x80 &&
         (static_cast<unsigned char>(p[2]) & 0xfe) == 0xa8;
}

// Writes the escaped form of text[0, end) at `out`, which has room for six
// bytes per text byte and 16 more; returns the end. With `kKnownUtf8` the
// text must be valid UTF-8.
template <bool kKnownUtf8>
char* WriteEscaped(char* out, const char* p, const char* end) noexcept {
  constexpr scan::Stop kStop = kKnownUtf8 ? scan::Stop::kWriterUtf8 : scan::Stop::kWriter;
  for (;;) {
    p = scan::Copy<kStop>(out, p, end);
    if (p == end) return out;
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x80) {
      out = WriteAsciiEscape(out, byte);
      ++p;
      continue;
    }
    const std::size_t length = kKnownUtf8 ? 3 : text::Utf8SequenceLength(p, end);  // 0xe2 leads three bytes
    if (length == 0) {
      out = WriteUnicodeEscape(out, text::kReplacementCharacter);
      ++p;
    } else if (length == 3 && IsLineOrParagraphSeparator(p)) {
      out = WriteUnicodeEscape(out, static_cast<unsigned char>(p[2]) == 0xa8 ? 0x2028 : 0x2029);
      p += 3;
    } else {
      for (std::size_t i = 0; i < length; ++i) *out++ = p[i];
      p += length;
    }
  }
}

// Rounds `x` to the nearest integer, ties to even, as std::nearbyint does in
// the default rounding mode, without the maths library: below 2^52, adding and
// subtracting 2^52 leaves no fraction bits, and the addition rounds to even.
// Needs plain double arithmetic, never reassociated.
double RoundToNearestEven(double x) noexcept {
  constexpr double kTwoTo52 = 4503599627370496.0;
  const double magnitude = std::fabs(x);
  if (!(magnitude < kTwoTo52)) return x;  // an integer already, infinite or NaN
  return std::copysign(magnitude + kTwoTo52 - kTwoTo52, x);
}

// Writes a number of magnitude in [1e-6, 1e15), not an integer, whose
// shortest decimal form has at most 15 digits from its first integer digit
// (or from the point, below 1), as that form; returns the end, or null for
// other numbers.
//
// With p integer digits and k = 15 - p fraction digits, decimals of k
// fraction digits lie further apart than the doubles around the number, so
// at most one of them reads back as it; m = round(|number| * 10^k) finds it
// (both roundings together stay below 0.5), and the division m / 10^k, of
// two exact doubles, reads it back exactly as a reader would. Any shorter
// form is that decimal without its trailing zeros.
char* WriteShortDecimal(char* out, double number) noexcept {
  if (FLT_EVAL_METHOD != 0) return nullptr;  // the argument needs plain double arithmetic
  const double magnitude = std::fabs(number);
  int integer_digits = 0;
  while (integer_digits < 15 && magnitude >= kPowersOfTen[integer_digits]) ++integer_digits;
  int fraction_digits = 15 - integer_digits;
  const double scaled = RoundToNearestEven(magnitude * kPowersOfTen[fraction_digits]);
  if (scaled / kPowersOfTen[fraction_digits] != magnitude) return nullptr;
  auto digits = static_cast<std::int64_t>(scaled);
  while (digits % 10 == 0) {  // not an integer: some fraction digit is not 0
    digits /= 10;
    --fraction_digits;
  }
  char text[24];
  const auto length = static_cast<int>(std::to_chars(text, text + sizeof text, digits).ptr - text);
  char* w = out;
  if (number < 0) *w++ = '-';
  if (length > fraction_digits) {
    w = std::copy(text, text + length - fraction_digits, w);
    *w++ = '.';
    w = std::copy(text + length - fraction_digits, text + length, w);
  } else {
    *w++ = '0';
    *w++ = '.';
    w = std::fill_n(w, fraction_digits - length, '0');
    w = std::copy(text, text + length, w);
  }
  return w;
}

// The shortest decimal digits that read back as `magnitude` (finite, not
// negative), with the decimal exponent of the first one.
struct ShortestDigits {
  char digits[24];
  std::size_t count = 0;
  int exponent = 0;
};

ShortestDigits ShortestDigitsOf(double magnitude) noexcept {
  char buffer[32];
  const char* stop = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
  const std::string_view scientific(buffer, static_cast<std::size_t>(stop - buffer));
  const std::size_t e = scientific.find('e');
  ShortestDigits shortest;
  for (std::size_t i = 0; i < e; ++i) {
    if (scientific[i] != '.') shortest.digits[shortest.count++] = scientific[i];
  }
  std::from_chars(scientific.data() + e + 2, scientific.data() + scientific.size(), shortest.exponent);
  if (scientific[e + 1] == '-') shortest.exponent = -shortest.exponent;
  return shortest;
}

}  // namespace

char* WritePlainDecimal(char* out, double number) noexcept {
  const double magnitude = std::fabs(number);
  if (magnitude < 1e15 && number == RoundToNearestEven(number)) {
    // Integers below 1e15 are exact: their digits are the shortest form.
    char* w = out;
    if (number == 0 && std::signbit(number)) *w++ = '-';
    return std::to_chars(w, out + kMaxPlainDecimal, static_cast<std::int64_t>(number)).ptr;
  }
  if (magnitude >= 1e-6 && magnitude < 1e15) {
    if (char* end = WriteShortDecimal(out, number)) return end;
    // Here the shortest fixed form has the shortest digits, and no zeros
    // stand in for digits beyond them.
    return std::to_chars(out, out + kMaxPlainDecimal, number, std::chars_format::fixed).ptr;
  }
  // Elsewhere the fixed form would spell out the binary value's exact
  // expansion (1e23 as 99999999999999991611392): the shortest digits are
  // placed instead, with zeros up to the point or after it.
  const ShortestDigits shortest = ShortestDigitsOf(magnitude);
  char* w = out;
  if (number < 0) *w++ = '-';
  if (shortest.exponent >= 0) {
    const auto whole = static_cast<std::size_t>(shortest.exponent) + 1;
    for (std::size_t i = 0; i < whole; ++i) *w++ = i < shortest.count ? shortest.digits[i] : '0';
    if (shortest.count > whole) {
      *w++ = '.';
      w = std::copy(shortest.digits + whole, shortest.digits + shortest.count, w);
    }
  } else {
    *w++ = '0';
    *w++ = '.';
    w = std::fill_n(w, -1 - shortest.exponent, '0');
    w = std::copy(shortest.digits, shortest.digits + shortest.count, w);
  }
  return w;
}

void Encoded::Free::operator()(char* block) const noexcept { mem::GrowingBlock::Free(block, mapped); }

// The message for a number that JSON cannot hold.
std::string UnsupportedNumber(double number) {
  return std::string("json: unsupported value: ") + (std::isnan(number) ? "NaN" : number > 0 ? "+Inf" : "-Inf");
}

// Builds the text in one growing block, or hands it to a sink in pieces.
class Encoder {
 public:
  // With `sink`, the text goes to it piece by piece.
  explicit Encoder(const PieceSink* sink = nullptr) : sink_(sink) {}
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  base::Result<Encoded> Run(const Value& root, std::string_view trailer);
  base::Error RunInPieces(const Value& root, std::string_view trailer);
  static base::Error Check(const Value& root);

 private:
  struct Frame {
    const Value* items;     // the array's elements, or null for an object
    const Member* members;  // the object's members, or null for an array
    std::size_t next;
    std::size_t size;
  };

  // Room for `n` more bytes; returns the write position.
  char* Room(std::size_t n) { return out_.Room(n); }
  void Put(char c) { *Room(1) = c, out_.Commit(1); }
  void Put(std::string_view s) { out_.Append(s); }
  bool Open(const Value& value);
  void PutText(const Value& text);
  void PutText(std::string_view text, bool known_utf8);
  bool PutNumber(double number);

  // Writes `root` and `trailer` into out_ (and on to the sink); false on an
  // unwritable number. Throws std::bad_alloc.
  bool Encode(const Value& root, std::string_view trailer);
  // Hands out_ to the sink and empties it; `more`: text will follow.
  void Hand(bool more) {
    if (more && !handed_) {
      // Before the first piece goes: room for a piece and the most that
      // the steps between two hand-overs add past it (a text piece of
      // PutText and a number), so that no later step needs more memory.
      out_.Room(kPieceSize + (std::size_t{7} << 16));
      handed_ = true;
    }
    if (!stopped_ && !(*sink_)(out_.view())) stopped_ = true;
    out_.Truncate(0);
  }
  // Hands out_ over once it holds a piece: called before each step that
  // may add more than a few bytes.
  void HandWhenFull() {
    if (sink_ != nullptr && out_.size() >= kPieceSize) Hand(true);
  }

  const PieceSink* sink_;
  bool handed_ = false;   // a piece has gone to the sink
  bool stopped_ = false;  // the sink wants no more
  mem::GrowingBlock out_;
  std::vector<Frame> frames_;
  std::string error_;
};

bool Encoder::Encode(const Value& root, std::string_view trailer) {
  bool ok = Open(root);
  while (ok && !frames_.empty()) {
    HandWhenFull();
    if (stopped_) return true;
    Frame& frame = frames_.back();
    if (frame.next == frame.size) {
      Put(frame.items != nullptr ? ']' : '}');
      frames_.pop_back();
      continue;
    }
    if (frame.next > 0) Put(',');
    const std::size_t index = frame.next++;
    if (frame.items != nullptr) {
      ok = Open(frame.items[index]);
    } else {
      const Member& member = frame.members[index];
      PutText(member.key);
      Put(':');
      ok = Open(member.value);
    }
  }
  if (!ok) return false;
  Put(trailer);
  return true;
}

base::Result<Encoded> Encoder::Run(const Value& root, std::string_view trailer) {
  try {
    if (!Encode(root, trailer)) return base::Fail(std::move(error_));
    out_.ShrinkToFit();
  } catch (const std::bad_alloc&) {
    return base::Fail("json: out of memory");
  }
  Encoded result;
  result.size_ = out_.size();
  const auto [data, mapped] = out_.Release();
  result.data_ = std::unique_ptr<char, Encoded::Free>(data, Encoded::Free{mapped});  // owns the block now
  return result;
}

base::Error Encoder::RunInPieces(const Value& root, std::string_view trailer) {
  if (base::Error error = Check(root)) return error;
  try {
    if (!Encode(root, trailer)) return std::move(error_);  // not reached: checked above
    if (!stopped_ && out_.size() != 0) Hand(false);
  } catch (const std::bad_alloc&) {
    return "json: out of memory";
  }
  return std::nullopt;
}

base::Error Encoder::Check(const Value& root) {
  // Depth first, in the order of writing.
  std::vector<Frame> open;
  auto look = [&open](const Value& value) -> base::Error {
    if (value.IsNumber() && !std::isfinite(value.AsNumber())) return UnsupportedNumber(value.AsNumber());
    if ((!value.IsArray() && !value.IsObject()) || value.empty()) return std::nullopt;
    // A decoded tree holds only finite numbers until something changes it.
    if (const detail::Arena* arena = value.ArenaOf(); arena != nullptr && !arena->mutated()) return std::nullopt;
    if (value.IsArray()) {
      open.push_back({value.Items().data(), nullptr, 0, value.size()});
    } else {
      open.push_back({nullptr, value.Members().data(), 0, value.size()});
    }
    return std::nullopt;
  };
  if (base::Error error = look(root)) return error;
  while (!open.empty()) {
    Frame& frame = open.back();
    if (frame.next == frame.size) {
      open.pop_back();
      continue;
    }
    const std::size_t index = frame.next++;
    const Value& value = frame.items != nullptr ? frame.items[index] : frame.members[index].value;
    if (base::Error error = look(value)) return error;  // may grow `open`: `frame` is not used after
  }
  return std::nullopt;
}

// Writes a scalar whole, or the opening of a container (pushing a frame).
bool Encoder::Open(const Value& value) {
  switch (value.kind()) {
    case Kind::kNull: Put("null"); return true;
    case Kind::kBoolean: Put(value.AsBoolean() ? std::string_view("true") : std::string_view("false")); return true;
    case Kind::kNumber: return PutNumber(value.AsNumber());
    case Kind::kText: PutText(value); return true;
    case Kind::kArray:
    case Kind::kObject:
      if (value.IsAbsent()) {
        Put("null");
      } else if (value.empty()) {
        Put(value.IsArray() ? "[]" : "{}");
      } else {
        if (value.IsArray()) {
          Put('[');
          frames_.push_back({value.Items().data(), nullptr, 0, value.size()});
        } else {
          Put('{');
          frames_.push_back({nullptr, value.Members().data(), 0, value.size()});
        }
      }
      return true;
  }
  return true;
}

void Encoder::PutText(const Value& text) {
  const std::size_t length = text.bytes_[1];
  if (text.IsText() && length <= Value::kInlineText && scan::NoStopInShort<scan::Stop::kWriter>(text.bytes_, length)) {
    // A short text that needs no escape, copied from the value as it stands.
    char* out = Room(2 + Value::kInlineText);
    out[0] = '"';
    std::memcpy(out + 1, text.bytes_ + 2, Value::kInlineText);
    out[length + 1] = '"';
    out_.Commit(length + 2);
    return;
  }
  PutText(text.AsText(), text.IsKnownUtf8());
}

void Encoder::PutText(std::string_view text, bool known_utf8) {
  // Room is taken per piece so that a long text does not ask for six times
  // its size at once.
  constexpr std::size_t kPiece = 1 << 16;
  constexpr std::size_t kSlack = 16;  // for the scan's whole-block stores
  HandWhenFull();
  const char* p = text.data();
  const char* const end = p + text.size();
  if (text.size() <= kPiece) {
    char* const start = Room(6 * text.size() + kSlack + 2);
    char* out = start;
    *out++ = '"';
    out = known_utf8 ? WriteEscaped<true>(out, p, end) : WriteEscaped<false>(out, p, end);
    *out++ = '"';
    out_.Commit(static_cast<std::size_t>(out - start));
    return;
  }
  Put('"');
  while (p != end) {
    std::size_t piece = std::min<std::size_t>(kPiece, static_cast<std::size_t>(end - p));
    // Never split a UTF-8 sequence between pieces.
    while (piece < static_cast<std::size_t>(end - p) && piece > kPiece - 4 &&
           (static_cast<unsigned char>(p[piece]) & 0xc0) == 0x80) {
      --piece;
    }
    HandWhenFull();
    char* out = Room(6 * piece + kSlack);
    char* const written = known_utf8 ? WriteEscaped<true>(out, p, p + piece) : WriteEscaped<false>(out, p, p + piece);
    out_.Commit(static_cast<std::size_t>(written - out));
    p += piece;
  }
  Put('"');
}

bool Encoder::PutNumber(double number) {
  if (!std::isfinite(number)) {
    error_ = UnsupportedNumber(number);
    return false;
  }
  const double magnitude = std::fabs(number);
  if (magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21)) {
    // Here the plain form is at most 26 bytes long.
    char* out = Room(kMaxPlainDecimal);
    out_.Commit(static_cast<std::size_t>(WritePlainDecimal(out, number) - out));
    return true;
  }
  // Shortest digits in the form d[.ddd]e(+|-)x.
  const ShortestDigits shortest = ShortestDigitsOf(magnitude);
  char* out = Room(32);
  char* w = out;
  if (number < 0) *w++ = '-';
  *w++ = shortest.digits[0];
  if (shortest.count > 1) {
    *w++ = '.';
    w = std::copy(shortest.digits + 1, shortest.digits + shortest.count, w);
  }
  *w++ = 'e';
  *w++ = shortest.exponent < 0 ? '-' : '+';
  // A positive exponent here is at least 21, so it always has two digits.
  w = std::to_chars(w, out + 32, shortest.exponent < 0 ? -shortest.exponent : shortest.exponent).ptr;
  out_.Commit(static_cast<std::size_t>(w - out));
  return true;
}

base::Result<Encoded> Write(const Value& value, std::string_view trailer) { return Encoder().Run(value, trailer); }

base::Error WriteInPieces(const Value& value, std::string_view trailer, const PieceSink& sink) {
  return Encoder(&sink).RunInPieces(value, trailer);
}

base::Error CheckWritable(const Value& value) { return Encoder::Check(value); }

std::string ToText(const Value& value) {
  const base::Result<Encoded> encoded = Write(value);
  return encoded.ok() ? std::string(encoded->text()) : std::string();
}

}  // namespace json
