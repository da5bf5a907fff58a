#include "json/writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "json/pages.h"
#include "json/scan.h"
#include "json/utf8.h"

namespace json {

namespace {

// How a byte of a text is written.
enum : std::uint8_t { kAsIs = 0, kShortEscape, kUnicodeEscape, kMultiByte };

constexpr std::array<std::uint8_t, 256> MakeTextClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 0; c < 0x20; ++c) classes[c] = kUnicodeEscape;
  for (int c = 0x80; c < 0x100; ++c) classes[c] = kMultiByte;
  for (char c : {'"', '\\', '\b', '\f', '\n', '\r', '\t'}) classes[static_cast<unsigned char>(c)] = kShortEscape;
  for (char c : {'<', '>', '&'}) classes[static_cast<unsigned char>(c)] = kUnicodeEscape;
  return classes;
}
constexpr std::array<std::uint8_t, 256> kTextClass = MakeTextClasses();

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

// Writes the escaped form of text[0, end) at `out`, which has room for six
// bytes per text byte; returns the end.
char* WriteEscaped(char* out, const char* p, const char* end) noexcept {
  for (;;) {
    // Copy eight plain bytes at a time, then the rest one by one.
    while (end - p >= 8) {
      const std::uint64_t word = scan::Load(p);
      if (HasTextSpecial(word)) break;
      std::memcpy(out, &word, sizeof word);
      out += 8;
      p += 8;
    }
    while (p != end && kTextClass[static_cast<unsigned char>(*p)] == kAsIs) *out++ = *p++;
    if (p == end) break;
    const auto byte = static_cast<unsigned char>(*p);
    switch (kTextClass[byte]) {
      case kShortEscape:
        *out++ = '\\';
        switch (byte) {
          case '\b': *out++ = 'b'; break;
          case '\f': *out++ = 'f'; break;
          case '\n': *out++ = 'n'; break;
          case '\r': *out++ = 'r'; break;
          case '\t': *out++ = 't'; break;
          default: *out++ = static_cast<char>(byte); break;  // " and backslash
        }
        ++p;
        break;
      case kUnicodeEscape:
        out = WriteUnicodeEscape(out, byte);
        ++p;
        break;
      default: {
        const std::size_t length = Utf8SequenceLength(p, end);
        if (length == 0) {
          out = WriteUnicodeEscape(out, kReplacementCharacter);
          ++p;
        } else if (length == 3 && byte == 0xe2 && static_cast<unsigned char>(p[1]) == 0x80 &&
                   (static_cast<unsigned char>(p[2]) & 0xfe) == 0xa8) {
          out = WriteUnicodeEscape(out, static_cast<unsigned char>(p[2]) == 0xa8 ? 0x2028 : 0x2029);
          p += 3;
        } else {
          for (std::size_t i = 0; i < length; ++i) *out++ = p[i];
          p += length;
        }
        break;
      }
    }
  }
  return out;
}

}  // namespace

void Encoded::Free::operator()(char* block) const noexcept {
  if (mapped != 0) {
    detail::UnmapPages(block, mapped);
  } else {
    std::free(block);
  }
}

// Builds the text in a block grown with realloc while small, then in a
// mapping advised for huge pages, grown with mremap (which moves pages
// without copying them).
class Encoder {
 public:
  Encoder() = default;
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  ~Encoder() { Encoded::Free{mapped_}(data_); }
  Encoded Run(const Value& root, std::string_view trailer);

 private:
  struct Frame {
    const Value* items;     // the array's elements, or null for an object
    const Member* members;  // the object's members, or null for an array
    std::size_t next;
    std::size_t size;
  };

  // Room for `n` more bytes; returns the write position.
  char* Room(std::size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    return data_ + size_;
  }
  void Put(char c) { *Room(1) = c, ++size_; }
  void Put(std::string_view s) {
    if (s.empty()) return;
    std::memcpy(Room(s.size()), s.data(), s.size());
    size_ += s.size();
  }
  void Grow(std::size_t n);
  bool Open(const Value& value);
  void PutText(std::string_view text);
  bool PutNumber(double number);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t mapped_ = 0;  // the mapping's length, 0 while data_ is malloc'd
  std::vector<Frame> frames_;
  std::string error_;
};

void Encoder::Grow(std::size_t n) {
  std::size_t capacity = capacity_ < 256 ? 256 : capacity_;
  while (capacity - size_ < n) {
    if (capacity > SIZE_MAX / 2) throw std::bad_alloc();
    capacity *= 2;
  }
  if (capacity >= detail::kHugePage) {
    if (mapped_ != 0) {
      data_ = detail::RemapPages(data_, mapped_, capacity);
    } else {
      char* mapped = detail::MapPages(capacity);
      if (size_ != 0) std::memcpy(mapped, data_, size_);
      std::free(data_);
      data_ = mapped;
    }
    mapped_ = capacity_ = detail::MappedLength(capacity);
    return;
  }
  void* block = std::realloc(data_, capacity);
  if (block == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(block);
  capacity_ = capacity;
}

Encoded Encoder::Run(const Value& root, std::string_view trailer) {
  Encoded result;
  auto finish = [&]() {
    result.data_ = std::unique_ptr<char, Encoded::Free>(data_, Encoded::Free{mapped_});  // owns the block now
    data_ = nullptr;
    mapped_ = 0;
  };
  try {
    bool ok = Open(root);
    while (ok && !frames_.empty()) {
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
        PutText(member.Key());
        Put(':');
        ok = Open(member.value);
      }
    }
    if (!ok) {
      finish();
      result.error_ = std::move(error_);
      return result;
    }
    Put(trailer);
    if (size_ < capacity_ && mapped_ == 0) {
      // Give back the unused tail (a mapping's tail was never touched).
      if (void* block = std::realloc(data_, size_ == 0 ? 1 : size_)) data_ = static_cast<char*>(block);
    }
  } catch (...) {
    finish();
    throw;
  }
  result.size_ = size_;
  finish();
  return result;
}

// Writes a scalar whole, or the opening of a container (pushing a frame).
bool Encoder::Open(const Value& value) {
  switch (value.kind()) {
    case Kind::kNull:
      Put("null");
      return true;
    case Kind::kBoolean:
      Put(value.AsBoolean() ? std::string_view("true") : std::string_view("false"));
      return true;
    case Kind::kNumber:
      return PutNumber(value.AsNumber());
    case Kind::kText:
      PutText(value.AsText());
      return true;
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

void Encoder::PutText(std::string_view text) {
  // Room is taken per piece so that a long text does not ask for six times
  // its size at once.
  constexpr std::size_t kPiece = 1 << 16;
  Put('"');
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    std::size_t piece = std::min<std::size_t>(kPiece, static_cast<std::size_t>(end - p));
    // Never split a UTF-8 sequence between pieces.
    while (piece < static_cast<std::size_t>(end - p) && piece > kPiece - 4 &&
           (static_cast<unsigned char>(p[piece]) & 0xc0) == 0x80) {
      --piece;
    }
    char* out = Room(6 * piece);
    size_ += static_cast<std::size_t>(WriteEscaped(out, p, p + piece) - out);
    p += piece;
  }
  Put('"');
}

bool Encoder::PutNumber(double number) {
  if (!std::isfinite(number)) {
    error_ = std::string("json: unsupported value: ") +
             (std::isnan(number) ? "NaN" : number > 0 ? "+Inf" : "-Inf");
    return false;
  }
  char* out = Room(32);
  const double magnitude = std::fabs(number);
  if (magnitude < 1e15 && number == std::trunc(number)) {
    // Integers below 1e15 are exact: their digits are the shortest form.
    if (number == 0 && std::signbit(number)) {
      *out++ = '-';
      ++size_;
    }
    auto [stop, error] = std::to_chars(out, out + 32, static_cast<std::int64_t>(number));
    (void)error;
    size_ += static_cast<std::size_t>(stop - out);
    return true;
  }
  // Shortest digits in the form d[.ddd]e(+|-)x.
  char buffer[32];
  auto [stop, error] = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  (void)error;
  const std::string_view scientific(buffer, static_cast<std::size_t>(stop - buffer));
  const std::size_t e = scientific.find('e');
  char digits[24];
  std::size_t count = 0;
  for (std::size_t i = 0; i < e; ++i) {
    if (scientific[i] != '.') digits[count++] = scientific[i];
  }
  int exponent = 0;
  std::from_chars(scientific.data() + e + 2, scientific.data() + scientific.size(), exponent);
  if (scientific[e + 1] == '-') exponent = -exponent;

  char* w = out;
  if (number < 0) *w++ = '-';
  if (magnitude >= 1e-6 && magnitude < 1e21) {
    if (exponent >= 0) {
      const auto whole = static_cast<std::size_t>(exponent) + 1;
      for (std::size_t i = 0; i < whole; ++i) *w++ = i < count ? digits[i] : '0';
      if (count > whole) {
        *w++ = '.';
        for (std::size_t i = whole; i < count; ++i) *w++ = digits[i];
      }
    } else {
      *w++ = '0';
      *w++ = '.';
      for (int i = -1; i > exponent; --i) *w++ = '0';
      for (std::size_t i = 0; i < count; ++i) *w++ = digits[i];
    }
  } else {
    *w++ = digits[0];
    if (count > 1) {
      *w++ = '.';
      for (std::size_t i = 1; i < count; ++i) *w++ = digits[i];
    }
    *w++ = 'e';
    *w++ = exponent < 0 ? '-' : '+';
    const int absolute = exponent < 0 ? -exponent : exponent;
    if (exponent >= 0 && absolute < 10) *w++ = '0';
    w = std::to_chars(w, out + 32, absolute).ptr;
  }
  size_ += static_cast<std::size_t>(w - out);
  return true;
}

Encoded Write(const Value& value, std::string_view trailer) { return Encoder().Run(value, trailer); }

std::string ToText(const Value& value) {
  const Encoded encoded = Write(value);
  return std::string(encoded.text());
}

}  // namespace json
