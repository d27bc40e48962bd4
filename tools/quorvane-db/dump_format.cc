// The canonical printer: see dump_format.h. Everything appends into one string or one
// BlockText (the printers are templates over the two); no streams.
#include "quorvane-db/dump_format.h"

#include <sys/mman.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <variant>

#include "core/data/jet/text.h"

namespace quorvane::db {
namespace {

using jet::ColumnType;

// Turns Jet tables and their values into text: a dump is a JSON header line of column names and
// types, then one JSON array per row. A table is either formatted from memory or streamed, where
// the scan's callbacks send each row through AppendValue, which picks a printer by the value's
// type. The printers are templates, so the same code fills a std::string or a BlockText, a chain
// of mapped memory blocks that grows without moving earlier text. The streamed dump is built in a
// private BlockText and reaches the caller only after the scan succeeds. Table lists take a
// separate path that writes names without JSON escaping.
constexpr char kHex[] = "0123456789abcdef";

// Declared ahead because AppendValue calls these three, while their definitions come later, after
// the byte-scanning helpers they rest on.
template <typename Out>
void AppendJsonStringTo(std::string_view s, Out* out);
template <typename Out>
void AppendJsNumberTo(double x, Out* out);
template <typename Out>
void AppendDateTo(double days, Out* out);

template <typename Out>
void AppendHexBytes(const uint8_t* p, size_t n, Out* out) {
  // The size must stay even: digits go in by pairs, and the flush test looks for an exactly full
  // buffer.
  char buf[128];  // a few lines of digits per append
  size_t used = 0;
  for (size_t i = 0; i < n; ++i) {
    buf[used++] = kHex[p[i] >> 4];
    buf[used++] = kHex[p[i] & 0x0F];
    if (used == sizeof buf) {
      out->append(buf, used);
      used = 0;
    }
  }
  out->append(buf, used);
}

template <typename Out>
void AppendInt(int64_t v, Out* out) {
  // The longest int64_t text, "-9223372036854775808", has 20 characters, so to_chars cannot run
  // out of room and its error code is not looked at.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out->append(buf, static_cast<size_t>(r.ptr - buf));
}

// The amount is held as an integer count of ten-thousandths and is printed without going through
// floating point, always with four decimals: -12345 gives "-1.2345" and -5 gives "-0.0005".
template <typename Out>
void AppendCurrency(int64_t scaled, Out* out) {
  // Negating in unsigned arithmetic keeps the lowest int64_t value defined; a signed negation
  // would overflow there.
  uint64_t u = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  if (scaled < 0) out->push_back('-');
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, u / 10000);
  out->append(buf, static_cast<size_t>(r.ptr - buf));
  uint64_t frac = u % 10000;
  char f[4] = {static_cast<char>('0' + frac / 1000), static_cast<char>('0' + frac / 100 % 10),
               static_cast<char>('0' + frac / 10 % 10), static_cast<char>('0' + frac % 10)};
  out->push_back('.');
  out->append(f, 4);
}

// __extension__ keeps pedantic builds from warning about the non-standard 128-bit type.
__extension__ typedef unsigned __int128 Uint128;

template <typename Out>
void AppendNumeric(const jet::Numeric& n, uint8_t scale, Out* out) {
  Uint128 m = 0;
  // Words are taken most significant first.
  for (uint32_t word : n.magnitude) m = (m << 32) | word;
  // A 128-bit number has at most 39 decimal digits. They are collected lowest first, so digits[0]
  // is the units digit, and the do loop gives zero one digit.
  char digits[48];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + static_cast<unsigned>(m % 10));
    m /= 10;
  } while (m != 0);
  if (n.negative) out->push_back('-');
  // At least scale + 1 digits, so that a fraction always has a leading "0.".
  size_t total = std::max<size_t>(count, size_t{scale} + 1);
  // i counts the digits still to print, so the point goes in when exactly `scale` are left.
  // Magnitude 5 with scale 2 has total 3 and prints '0', then '.', '0', '5': "0.05". With scale 0
  // the loop ends before i reaches 0, so no point is written.
  for (size_t i = total; i > 0; --i) {
    if (i == scale) out->push_back('.');
    out->push_back(i - 1 < count ? digits[i - 1] : '0');
  }
}

template <typename Out>
void AppendGuid(const jet::Guid& g, Out* out) {
  // The first three GUID fields are stored little-endian and are printed high byte first; the last
  // eight bytes keep their order. Stored bytes 00 01 02 up to 0F print as
  // "03020100-0504-0706-0809-0a0b0c0d0e0f".
  static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  out->push_back('"');
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out->push_back('-');
    uint8_t b = g.bytes[static_cast<size_t>(kOrder[i])];
    out->push_back(kHex[b >> 4]);
    out->push_back(kHex[b & 0x0F]);
  }
  out->push_back('"');
}

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  // Moves day zero to 0000-03-01. Counting years from March puts the leap day at the end of a
  // year, so the month arithmetic below needs no leap test.
  z += 719468;
  // Eras are 400-year spans of 146097 days. Subtracting 146096 first makes the division round down
  // for negative days: -1 falls in era -1 with doe 146096, rather than in era 0 with a negative
  // remainder.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. For the last day of an era, 146096 - 100 + 4 -
  // 1 = 145999 gives year 399, where a plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp is the month counted from March as 0, so 10 and 11 are January and February and belong to
  // the next calendar year. For 1970-01-01, doy is 306 and mp is 10, which gives month 1, day 1.
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2 ? 1 : 0);
}

// Pads with zeros up to `width` but never cuts: a longer number is written in full, and zero still
// yields one digit before padding.
template <typename Out>
void AppendPadded(uint64_t v, int width, Out* out) {
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int i = n; i < width; ++i) out->push_back('0');
  while (n > 0) out->push_back(buf[--n]);
}

template <typename Out>
void AppendValue(const jet::Value& v, const jet::Column& c, Out* out) {
  // The case numbers are positions in the jet::Value variant and must follow its order of
  // alternatives; std::get throws if a case names a type the value does not hold.
  switch (v.index()) {
    case 0:  // Null
      out->append("null", 4);
      return;
    case 1:  // bool
      if (std::get<bool>(v)) {
        out->append("true", 4);
      } else {
        out->append("false", 5);
      }
      return;
    case 2:  // int64_t
      AppendInt(std::get<int64_t>(v), out);
      return;
    case 3:  // double
      AppendJsNumberTo(std::get<double>(v), out);
      return;
    case 4:  // std::string
      AppendJsonStringTo(std::get<std::string>(v), out);
      return;
    case 5:  // Currency
      // Currency and Numeric are written as JSON strings, so that a reader which parses numbers as
      // doubles does not lose digits.
      out->push_back('"');
      AppendCurrency(std::get<jet::Currency>(v).scaled, out);
      out->push_back('"');
      return;
    case 6:  // DateTime
      out->push_back('"');
      AppendDateTo(std::get<jet::DateTime>(v).days, out);
      out->push_back('"');
      return;
    case 7:  // Guid
      AppendGuid(std::get<jet::Guid>(v), out);
      return;
    case 8:  // Numeric
      out->push_back('"');
      // The decimal point's place comes from the column, so a Numeric must be printed with the
      // column it belongs to.
      AppendNumeric(std::get<jet::Numeric>(v), c.scale, out);
      out->push_back('"');
      return;
    case 9: {  // Bytes
      const jet::Bytes& b = std::get<jet::Bytes>(v);
      out->push_back('"');
      AppendHexBytes(b.data(), b.size(), out);
      out->push_back('"');
      return;
    }
    default:
      out->append("null", 4);
      return;
  }
}

// List mode prints raw UTF-8: a lone surrogate becomes U+FFFD, as a UTF-8 encoder writes it.
void AppendRawName(std::string_view s, std::string* out) {
  for (size_t i = 0; i < s.size();) {
    char32_t c = 0;
    size_t n = jet::DecodeUtf8One(s.substr(i), jet::Utf8::kGeneralised, &c);
    // The generalised decoder accepts surrogates, which strict UTF-8 forbids, so they have to be
    // caught here by their code point.
    if (n == 3 && c >= 0xD800 && c <= 0xDFFF) {
      out->append("\xEF\xBF\xBD");
    } else if (n == 0) {
      // A byte that does not decode is copied unchanged, and the step of one keeps the loop
      // moving.
      out->push_back(s[i]);
      n = 1;
    } else {
      out->append(s.data() + i, n);
    }
    i += n;
  }
}

}  // namespace

std::string_view ColumnTypeName(uint8_t type) {
  const jet::ColumnTypeFacts* names = jet::FindColumnType(type);
  return names ? names->dump : "unknown";  // the engine keeps such a column's stored bytes
}

namespace {

// Bytes copied as they are: everything but control characters, '"', '\\' and 0xED, the lead
// byte of a (lone) surrogate's 3-byte form.
struct PlainBytes {
  // Indexed by the unsigned byte value. It must name the same bytes as AttentionMask, because the
  // block scan and the byte-by-byte tail decide the same question.
  bool plain[256];
  constexpr PlainBytes() : plain() {
    for (int b = 0; b < 256; ++b) plain[b] = b >= 0x20 && b != '"' && b != '\\' && b != 0xED;
  }
};
constexpr PlainBytes kPlain;

#ifdef __SSE2__
// One bit per byte of `v` that is not plain.
inline unsigned AttentionMask(__m128i v) {
  // min(v, 0x1F) == v holds exactly for bytes up to 0x1F, compared as unsigned. SSE2's ordered
  // byte compare is signed and would take bytes from 0x80 up for negative numbers, and so for
  // control characters.
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
  const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
  const __m128i lead = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xED)));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(control, quote), _mm_or_si128(backslash, lead))));
}

inline uint64_t Load64(const char* p) {
  // memcpy makes the load valid at any alignment.
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
#endif

// The number of plain bytes that `p` starts with. Sixteen bytes at a time where SSE2 is there
// (every x86-64); the last, partial block is checked as an overlapping whole one, never read
// past the end.
inline size_t PlainPrefix(const char* p, size_t n) {
  size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= n; i += 16) {
    const unsigned mask = AttentionMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    // Bit k of the mask stands for byte k of the block, so the lowest set bit is the first byte
    // that needs attention.
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
  if (i == n) return n;
  if (n >= 16) {  // the bytes before i were plain, so a hit lies at i or after
    // With n = 20 the loop stops at i = 16 and this block covers bytes 4 to 19; a hit at bit 13 is
    // byte 4 + 13 = 17.
    const unsigned mask =
        AttentionMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)));
    return mask == 0 ? n : n - 16 + static_cast<size_t>(__builtin_ctz(mask));
  }
  if (n >= 8) {  // the first eight bytes and the last eight, overlapping
    // _mm_set_epi64x takes the high half first, so mask bits 0 to 7 are the first eight bytes and
    // bits 8 to 15 the last eight.
    const unsigned mask = AttentionMask(
        _mm_set_epi64x(static_cast<int64_t>(Load64(p + n - 8)), static_cast<int64_t>(Load64(p))));
    // The low half has to be tested first to find the earliest hit. With n = 11 the high half
    // covers bytes 3 to 10, so once bytes 0 to 7 are clear, a hit at its bit 5 is byte 3 + 5 = 8.
    if ((mask & 0xFF) != 0) return static_cast<size_t>(__builtin_ctz(mask));
    if (mask != 0) return n - 8 + static_cast<size_t>(__builtin_ctz(mask >> 8));
    return n;
  }
#endif
  while (i < n && kPlain.plain[static_cast<uint8_t>(p[i])]) ++i;
  return i;
}

// Alternates between copying a run of plain bytes in one append and handling the single byte or
// surrogate that ended it. Each pass that does not finish consumes at least one byte, so the loop
// ends.
template <typename Out>
void AppendJsonStringTo(std::string_view s, Out* out) {
  out->push_back('"');
  const char* p = s.data();
  const size_t n = s.size();
  size_t i = 0;
  while (true) {
    const size_t plain = PlainPrefix(p + i, n - i);
    out->append(p + i, plain);
    i += plain;
    if (i == n) break;
    const uint8_t b = static_cast<uint8_t>(p[i]);
    if (b == 0xED) {
      // ED A0..BF xx is U+D800..U+DFFF: an unpaired surrogate, written as JSON.stringify does.
      if (i + 2 < n && static_cast<uint8_t>(p[i + 1]) >= 0xA0) {
        const uint32_t c = 0xD000u | ((static_cast<uint8_t>(p[i + 1]) & 0x3Fu) << 6) |
                           (static_cast<uint8_t>(p[i + 2]) & 0x3Fu);
        out->append("\\u", 2);
        for (int shift = 12; shift >= 0; shift -= 4) out->push_back(kHex[(c >> shift) & 0xF]);
        i += 3;
      } else {
        // ED followed by a byte below A0 begins an ordinary character (U+D000 to U+D7FF). Only the
        // lead byte is copied here; the bytes after it are plain and go out with the next run. An
        // ED too near the end for three bytes is copied the same way.
        out->push_back(p[i]);
        ++i;
      }
      continue;
    }
    switch (b) {
      case '"':
        out->append("\\\"", 2);
        break;
      case '\\':
        out->append("\\\\", 2);
        break;
      case '\b':
        out->append("\\b", 2);
        break;
      case '\t':
        out->append("\\t", 2);
        break;
      case '\n':
        out->append("\\n", 2);
        break;
      case '\f':
        out->append("\\f", 2);
        break;
      case '\r':
        out->append("\\r", 2);
        break;
      default:
        out->append("\\u00", 4);
        out->push_back(kHex[b >> 4]);
        out->push_back(kHex[b & 0xF]);
        break;
    }
    ++i;
  }
  out->push_back('"');
}

// Follows JavaScript's number-to-string rules: plain decimals for moderate sizes and an exponent
// outside them. JSON has no NaN or infinities, so those become quoted strings.
template <typename Out>
void AppendJsNumberTo(double x, Out* out) {
  if (std::isnan(x)) {
    out->append("\"NaN\"");
    return;
  }
  if (std::isinf(x)) {
    out->append(x > 0 ? "\"Infinity\"" : "\"-Infinity\"");
    return;
  }
  if (x == 0) {
    out->push_back('0');  // also -0
    return;
  }
  // Shortest round-trip digits in scientific form: d[.ddd]e±X.
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const char* p = buf;
  const char* end = r.ptr;
  if (*p == '-') {
    out->push_back('-');
    ++p;
  }
  // A double's shortest round-trip form has at most 17 significant digits.
  char digits[20];
  int k = 0;
  const char* e = p;
  while (e < end && *e != 'e') {
    if (*e != '.') digits[k++] = *e;
    ++e;
  }
  int exp10 = 0;
  // from_chars rejects a leading '+' but accepts '-', so only the plus is skipped.
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exp10);
  const int n = exp10 + 1;  // the decimal point sits after n digits
  // An integer, filled up with zeros: 1250 arrives as 1.25e+03, so the digits are "125", k is 3, n
  // is 4 and one zero is added.
  if (k <= n && n <= 21) {
    out->append(digits, static_cast<size_t>(k));
    out->append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    // The point falls inside the digits: 12.5 has digits "125" and n = 2.
    out->append(digits, static_cast<size_t>(n));
    out->push_back('.');
    out->append(digits + n, static_cast<size_t>(k - n));
  } else if (-6 < n && n <= 0) {
    // Small fractions get -n zeros after the point: 0.00125 has n = -2 and prints "0.", "00",
    // "125". The smallest power of ten written this way is 0.000001; 1e-7 has n = -6 and takes the
    // exponent form.
    out->append("0.", 2);
    out->append(static_cast<size_t>(-n), '0');
    out->append(digits, static_cast<size_t>(k));
  } else {
    out->push_back(digits[0]);
    if (k > 1) {
      out->push_back('.');
      out->append(digits + 1, static_cast<size_t>(k - 1));
    }
    out->push_back('e');
    // The sign is always written, and the exponent has no leading zeros: 1e21 prints as "1e+21".
    out->push_back(n - 1 < 0 ? '-' : '+');
    AppendInt(n - 1 < 0 ? 1 - n : n - 1, out);
  }
}

template <typename Out>
void AppendDateTo(double days, Out* out) {
  if (!std::isfinite(days)) {
    out->append("Invalid Date");
    return;
  }
  double t;
  if (days >= 0) {
    // As JavaScript's new Date(Math.round((D - 25569) * 86400 * 1000)), each step rounded, so
    // that the text is mdb-reader's to the millisecond.
    double x = days - 25569.0;
    x = x * 86400.0;
    x = x * 1000.0;
    const double f = std::floor(x);
    t = (x - f >= 0.5) ? f + 1 : f;
  } else {
    // Before 1899-12-30 Access counts the whole days back and adds the fraction as the time of
    // day: -1.25 is 1899-12-29 06:00 (as Jackcess reads it), not the linear 1899-12-28 18:00.
    const double whole = std::trunc(days);
    const double time = std::floor(std::fabs(days - whole) * 86400000.0 + 0.5);
    t = (whole - 25569.0) * 86400000.0 + time;
  }
  if (!std::isfinite(t) || std::fabs(t) > 8.64e15) {
    out->append("Invalid Date");
    return;
  }
  const int64_t ms_total = static_cast<int64_t>(t);
  const int64_t kMsPerDay = 86400000;
  int64_t day = ms_total / kMsPerDay;
  int64_t ms = ms_total % kMsPerDay;
  if (ms < 0) {
    ms += kMsPerDay;
    --day;
  }
  int64_t year;
  unsigned month, mday;
  CivilFromDays(day, &year, &month, &mday);
  if (year >= 0 && year <= 9999) {
    AppendPadded(static_cast<uint64_t>(year), 4, out);
  } else {
    out->push_back(year < 0 ? '-' : '+');
    AppendPadded(static_cast<uint64_t>(year < 0 ? -year : year), 6, out);
  }
  out->push_back('-');
  AppendPadded(month, 2, out);
  out->push_back('-');
  AppendPadded(mday, 2, out);
  out->push_back('T');
  AppendPadded(static_cast<uint64_t>(ms / 3600000), 2, out);
  out->push_back(':');
  AppendPadded(static_cast<uint64_t>(ms / 60000 % 60), 2, out);
  out->push_back(':');
  AppendPadded(static_cast<uint64_t>(ms / 1000 % 60), 2, out);
  out->push_back('.');
  AppendPadded(static_cast<uint64_t>(ms % 1000), 3, out);
}

}  // namespace

void AppendJsonString(std::string_view s, std::string* out) { AppendJsonStringTo(s, out); }
void AppendJsNumber(double x, std::string* out) { AppendJsNumberTo(x, out); }
void AppendDate(double days, std::string* out) { AppendDateTo(days, out); }

namespace {

// A fresh block of `size` bytes. A huge one is aligned to its own size, so that the kernel can
// back it with one huge page (transparent huge pages are often enabled for madvised ranges
// only).
char* NewBlock(size_t size, bool huge) {
  // Mapping twice the size guarantees that one aligned stretch of `size` bytes lies inside; the
  // rest is unmapped below.
  const size_t mapped = huge ? 2 * size : size;
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  if (!huge) return static_cast<char*>(p);
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  // Rounds up to a multiple of `size`, which must be a power of two for the mask to work.
  const uintptr_t aligned = (start + size - 1) & ~uintptr_t{size - 1};
  // munmap fails on a zero length, hence the test. The tail needs none: aligned is less than
  // `size` past start, so something is always left behind the block.
  if (aligned > start) munmap(p, aligned - start);
  munmap(reinterpret_cast<void*>(aligned + size), start + size - aligned);
  char* block = reinterpret_cast<char*>(aligned);
  madvise(block, size, MADV_HUGEPAGE);  // a hint: without it the block is ordinary pages
  return block;
}

}  // namespace

// The source is left with no blocks and null cursors, so its destructor unmaps nothing and a later
// append to it starts a fresh first block.
BlockText::BlockText(BlockText&& other) noexcept
    : blocks_(std::exchange(other.blocks_, {})),
      cursor_(std::exchange(other.cursor_, nullptr)),
      limit_(std::exchange(other.limit_, nullptr)) {}

BlockText& BlockText::operator=(BlockText&& other) noexcept {
  // Without this test a self-move would unmap the very blocks it then keeps.
  if (this != &other) {
    Release();
    blocks_ = std::exchange(other.blocks_, {});
    cursor_ = std::exchange(other.cursor_, nullptr);
    limit_ = std::exchange(other.limit_, nullptr);
  }
  return *this;
}

BlockText::~BlockText() { Release(); }

// Leaves blocks_ and the cursors as they are, so a caller must replace them or be ending the
// object's life; a second call would unmap the same ranges again.
void BlockText::Release() {
  for (const Block& block : blocks_) munmap(block.data, block.capacity);
}

// May be called only when the current block is full, because BlockUsed counts every block before
// the last at its whole capacity. If mapping throws, the list and the cursors are unchanged.
void BlockText::NextBlock() {
  const bool first = blocks_.empty();
  const size_t capacity = first ? kFirstBlockSize : kBlockSize;
  blocks_.reserve(blocks_.size() + 1);  // so that a new block cannot leak
  blocks_.push_back(Block{NewBlock(capacity, !first), capacity});
  cursor_ = blocks_.back().data;
  limit_ = cursor_ + capacity;
}

// Fills each block to its last byte and splits the input where needed: 10 bytes with 4 free go as
// 4 and 6. The next block is mapped only when a byte is waiting for it.
void BlockText::AppendAcrossBlocks(const char* p, size_t n) {
  while (n > 0) {
    if (cursor_ == limit_) NextBlock();
    const size_t take = std::min(n, static_cast<size_t>(limit_ - cursor_));
    std::memcpy(cursor_, p, take);
    cursor_ += take;
    p += take;
    n -= take;
  }
}

// Only the last block can be partly filled, and the cursor marks where its text ends.
size_t BlockText::BlockUsed(size_t b) const {
  return b + 1 < blocks_.size() ? blocks_[b].capacity
                                : static_cast<size_t>(cursor_ - blocks_[b].data);
}

size_t BlockText::size() const {
  size_t total = 0;
  for (size_t b = 0; b < blocks_.size(); ++b) total += BlockUsed(b);
  return total;
}

std::string BlockText::ToString() const {
  std::string text;
  text.reserve(size());
  for (size_t b = 0; b < blocks_.size(); ++b) text.append(blocks_[b].data, BlockUsed(b));
  return text;
}

// On false, errno holds the reason and part of the text may already have been written.
bool BlockText::WriteTo(int fd) const {
  for (size_t b = 0; b < blocks_.size(); ++b) {
    const char* p = blocks_[b].data;
    size_t left = BlockUsed(b);
    while (left > 0) {
      const ssize_t n = write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) {  // no progress and no error: give up rather than spin
        errno = EIO;
        return false;
      }
      // write may accept fewer bytes than asked, so the loop carries on from where it stopped.
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  return true;
}

namespace {

template <typename Out>
void AppendHeaderLine(const std::vector<jet::Column>& columns, Out* out) {
  out->push_back('[');
  for (size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) out->push_back(',');
    out->push_back('[');
    AppendJsonStringTo(columns[c].name, out);
    out->append(",\"", 2);
    // Type names are written without escaping, so they must not contain quotes, backslashes or
    // control characters.
    out->append(ColumnTypeName(columns[c].type));
    out->append("\"]", 2);
  }
  out->append("]\n", 2);
}

// `row` must point to at least as many values as there are columns, in column order; nothing here
// checks it.
template <typename Out>
void AppendRowLine(const std::vector<jet::Column>& columns, const jet::Value* row, Out* out) {
  out->push_back('[');
  const size_t count = columns.size();  // read once: to the compiler, an append may change it
  for (size_t c = 0; c < count; ++c) {
    if (c > 0) out->push_back(',');
    AppendValue(row[c], columns[c], out);
  }
  out->append("]\n", 2);
}

}  // namespace

void AppendTableDump(const jet::Table& table, std::string* out) {
  AppendHeaderLine(table.columns, out);
  for (size_t r = 0; r < table.row_count(); ++r) {
    // Cells lie row after row in one array: with 3 columns, row 2 starts at cell 6.
    AppendRowLine(table.columns, table.cells.data() + r * table.columns.size(), out);
  }
}

jet::Status FormatTableList(const std::string& path, std::string* out) {
  std::vector<std::string> names;
  // All names are fetched before anything is appended, so a failed listing leaves *out unchanged.
  jet::Status s = jet::ListUserTables(path, &names);
  if (!s.ok()) return s;
  for (const std::string& name : names) {
    AppendRawName(name, out);
    out->push_back('\n');
  }
  return jet::Status::Ok();
}

jet::Status FormatTableDump(const std::string& path, std::string_view table_name, BlockText* out) {
  // Rows are formatted as the scan yields them, without a snapshot; the text is handed over
  // only when the whole table has been read, so a failure leaves *out as it was.
  BlockText text;
  std::vector<jet::Column> columns;
  jet::Status s = jet::VisitTable(
      path, table_name,
      [&](const std::vector<jet::Column>& c) {
        // The row callback receives values only and takes the column count and the scales from
        // this copy, so the columns have to arrive before the first row.
        columns = c;
        AppendHeaderLine(columns, &text);
      },
      [&](std::span<const jet::Value> row) { AppendRowLine(columns, row.data(), &text); });
  if (!s.ok()) return s;
  // An empty target takes over the blocks without copying; one that already has text gets the dump
  // appended after it.
  if (out->size() == 0) {
    *out = std::move(text);
  } else {
    out->append(text.ToString());
  }
  return jet::Status::Ok();
}

jet::Status FormatTableDump(const std::string& path, std::string_view table_name,
                            std::string* out) {
  BlockText text;
  jet::Status s = FormatTableDump(path, table_name, &text);
  if (!s.ok()) return s;
  // Blocks and string both hold the dump for a moment, so memory use peaks at about twice its
  // size.
  out->append(text.ToString());
  return jet::Status::Ok();
}

}  // namespace quorvane::db
