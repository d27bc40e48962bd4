// Index keys: see index_key.h.
#include "core/data/jet/index_key.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "core/data/jet/text.h"

namespace quorvane::jet {
namespace {

constexpr uint8_t kAscendingStart = 0x7F;
constexpr uint8_t kAscendingNull = 0x00;
constexpr uint8_t kDescendingStart = 0x80;
constexpr uint8_t kDescendingNull = 0xFF;
constexpr uint8_t kBooleanTrueAscending = 0x00;
constexpr uint8_t kBooleanFalseAscending = 0xFF;
constexpr uint8_t kDecimalNegative = 0x00;
constexpr uint8_t kDecimalNotNegative = 0xFF;

// ---- The General sort order (Access 2000 to 2007) -------------------------------------------
//
// Each character is one of these kinds:
//   simple         its sort codes (1 to 4 bytes) go into the key's main part.
//   international  a letter with a mark: its base letter's codes go into the main part and
//                  an extra code (1 or 2 bytes), the mark, into the extra part.
//   unprintable    controls, the apostrophe, the hyphen, the soft hyphen and the like:
//                  nothing in the main part; a 4-byte record in the unprintable part.
//   modifier       a combining mark: nothing in the main part; its byte is added to the last
//                  extra code written (or starts the extra part).
//   kana           Japanese kana: main codes, perhaps an extra code, and a 2-bit kana flag
//                  (02 or 03) in the kana part.
//   ignored        NUL and the unassigned characters: nothing at all.
// Upper and lower case share their codes: the General order ignores case, so "Name" and
// "NAME" give the same key.
//
// A text key is:
//   main codes, 01,
//   then, if any character had extra codes: one extra code per character that has main codes
//     (02 for those without one; modifiers change the code before them), trailing codes
//     00..02 dropped,
//   then, if any unprintable or kana character: 01 01, and
//     for kana: the flags without trailing 03s, three to a byte (80 | f1<<4 | f2<<2 | f3),
//       then FF 02 80 FF 80, and FF if unprintable characters follow;
//     for unprintable characters: 01, then per character in text order the big-endian u16
//       (0x8000 | 7 + 4·p), 06, its code, where p counts the characters before it that have
//       main codes (once an extra part has begun: the extra part's bytes so far, plus the
//       characters with main codes not yet in it, less a leading modifier byte),
//   then 00.
// Descending keys flip every byte of that up to and including a 00 added before the last 00.
// Only the first 255 characters count. Characters beyond U+FFFF have no codes (NotSupported).
// Checked against MSysObjects' ParentIdName leaves in the fixtures (names such as "MSysDb",
// "SummaryInfo"); the codes are Jackcess's General legacy table: U+0000..U+00FF below, the
// rest as runs in index_codes.inc (scripts/gen-index-codes.py).
enum CharKind : uint8_t {
  kSimple,
  kInternational,
  kUnprintable,
  kModifier,
  kKana,
  kIgnored,
};
struct CharCode {
  CharKind kind;
  uint8_t count;    // main codes: 0, 1 or 2
  uint8_t code[2];  // main codes
  uint8_t extra;    // kInternational: the mark's code; kUnprintable: the character's code
};
constexpr CharCode S(uint8_t a) { return {kSimple, 1, {a, 0}, 0}; }
constexpr CharCode S(uint8_t a, uint8_t b) { return {kSimple, 2, {a, b}, 0}; }
constexpr CharCode I(uint8_t a, uint8_t mark) { return {kInternational, 1, {a, 0}, mark}; }
constexpr CharCode U(uint8_t code) { return {kUnprintable, 0, {0, 0}, code}; }
constexpr CharCode X() { return {kIgnored, 0, {0, 0}, 0}; }

// clang-format off
constexpr CharCode kGeneralCodes[256] = {
    /* 00 */ X(), U(0x03), U(0x04), U(0x05), U(0x06), U(0x07), U(0x08), U(0x09),
    /* 08 */ U(0x0A), S(0x08, 0x03), S(0x08, 0x04), S(0x08, 0x05), S(0x08, 0x06), S(0x08, 0x07), U(0x0B), U(0x0C),
    /* 10 */ U(0x0D), U(0x0E), U(0x0F), U(0x10), U(0x11), U(0x12), U(0x13), U(0x14),
    /* 18 */ U(0x15), U(0x16), U(0x17), U(0x18), U(0x19), U(0x1A), U(0x1B), U(0x1C),
    /* 20 */ S(0x07), S(0x09), S(0x0A), S(0x0C), S(0x0E), S(0x10), S(0x12), U(0x80),
    /* 28 */ S(0x14), S(0x16), S(0x18), S(0x2C), S(0x1A), U(0x82), S(0x1C), S(0x1E),
    /* 30 */ S(0x36), S(0x38), S(0x3A), S(0x3C), S(0x3E), S(0x40), S(0x42), S(0x44),
    /* 38 */ S(0x46), S(0x48), S(0x20), S(0x22), S(0x2E), S(0x30), S(0x32), S(0x24),
    /* 40 */ S(0x26), S(0x4A), S(0x4C), S(0x4D), S(0x4F), S(0x51), S(0x53), S(0x55),
    /* 48 */ S(0x57), S(0x59), S(0x5B), S(0x5C), S(0x5E), S(0x60), S(0x62), S(0x64),
    /* 50 */ S(0x66), S(0x68), S(0x69), S(0x6B), S(0x6D), S(0x6F), S(0x71), S(0x73),
    /* 58 */ S(0x75), S(0x76), S(0x78), S(0x27), S(0x29), S(0x2A), S(0x2B, 0x02), S(0x2B, 0x03),
    /* 60 */ S(0x2B, 0x07), S(0x4A), S(0x4C), S(0x4D), S(0x4F), S(0x51), S(0x53), S(0x55),
    /* 68 */ S(0x57), S(0x59), S(0x5B), S(0x5C), S(0x5E), S(0x60), S(0x62), S(0x64),
    /* 70 */ S(0x66), S(0x68), S(0x69), S(0x6B), S(0x6D), S(0x6F), S(0x71), S(0x73),
    /* 78 */ S(0x75), S(0x76), S(0x78), S(0x2B, 0x09), S(0x2B, 0x0B), S(0x2B, 0x0D), S(0x2B, 0x0F), U(0x1D),
    /* 80 */ U(0x1E), U(0x1F), U(0x20), U(0x21), U(0x22), U(0x23), U(0x24), U(0x25),
    /* 88 */ U(0x26), U(0x27), U(0x28), U(0x29), U(0x2A), U(0x2B), U(0x2C), U(0x2D),
    /* 90 */ U(0x2E), U(0x2F), U(0x30), U(0x31), U(0x32), U(0x33), U(0x34), U(0x35),
    /* 98 */ U(0x36), U(0x37), U(0x38), U(0x39), U(0x3A), U(0x3B), U(0x3C), U(0x3D),
    /* A0 */ S(0x08, 0x02), S(0x2B, 0x10), S(0x34, 0xA6), S(0x34, 0xA7), S(0x34, 0xA8), S(0x34, 0xA9), S(0x2B, 0x11), S(0x34, 0xAA),
    /* A8 */ S(0x2B, 0x12), S(0x34, 0xAB), I(0x4A, 0x03), S(0x33, 0x05), S(0x34, 0xAC), U(0x83), S(0x34, 0xAD), S(0x2B, 0x13),
    /* B0 */ S(0x34, 0xAE), S(0x33, 0x04), S(0x3A), S(0x3C), S(0x2B, 0x14), S(0x34, 0xAF), S(0x34, 0xB0), S(0x34, 0xB1),
    /* B8 */ S(0x2B, 0x15), S(0x38), I(0x64, 0x03), S(0x33, 0x07), S(0x37, 0x12), S(0x37, 0x16), S(0x37, 0x1A), S(0x2B, 0x16),
    /* C0 */ I(0x4A, 0x0F), I(0x4A, 0x0E), I(0x4A, 0x12), I(0x4A, 0x19), I(0x4A, 0x13), I(0x4A, 0x1A), S(0x4A, 0x51), I(0x4D, 0x1C),
    /* C8 */ I(0x51, 0x0F), I(0x51, 0x0E), I(0x51, 0x12), I(0x51, 0x13), I(0x59, 0x0F), I(0x59, 0x0E), I(0x59, 0x12), I(0x59, 0x13),
    /* D0 */ I(0x4F, 0x68), I(0x62, 0x19), I(0x64, 0x0F), I(0x64, 0x0E), I(0x64, 0x12), I(0x64, 0x19), I(0x64, 0x13), S(0x33, 0x09),
    /* D8 */ I(0x64, 0x21), I(0x6F, 0x0F), I(0x6F, 0x0E), I(0x6F, 0x12), I(0x6F, 0x13), I(0x76, 0x0E), S(0x6D, 0x57), S(0x6B, 0x6B),
    /* E0 */ I(0x4A, 0x0F), I(0x4A, 0x0E), I(0x4A, 0x12), I(0x4A, 0x19), I(0x4A, 0x13), I(0x4A, 0x1A), S(0x4A, 0x51), I(0x4D, 0x1C),
    /* E8 */ I(0x51, 0x0F), I(0x51, 0x0E), I(0x51, 0x12), I(0x51, 0x13), I(0x59, 0x0F), I(0x59, 0x0E), I(0x59, 0x12), I(0x59, 0x13),
    /* F0 */ I(0x4F, 0x68), I(0x62, 0x19), I(0x64, 0x0F), I(0x64, 0x0E), I(0x64, 0x12), I(0x64, 0x19), I(0x64, 0x13), S(0x33, 0x0A),
    /* F8 */ I(0x64, 0x21), I(0x6F, 0x0F), I(0x6F, 0x0E), I(0x6F, 0x12), I(0x6F, 0x13), I(0x76, 0x0E), S(0x6D, 0x57), I(0x76, 0x13),
};
// clang-format on

// U+0100..U+FFFF: runs of consecutive characters of one kind whose varying field (the main
// code; for unprintable characters and modifiers the extra byte) steps by `step` from one
// character to the next. Characters in no run are ignored.
struct CodeRun {
  uint16_t first;
  uint16_t count;
  CharKind kind;
  uint8_t step;
  uint32_t code;  // big-endian, `code_bytes` long
  uint8_t code_bytes;
  uint16_t extra;  // big-endian, `extra_bytes` long
  uint8_t extra_bytes;
  uint8_t kana;  // kKana: 2 or 3
};
constexpr CodeRun kExtendedCodes[] = {
#include "core/data/jet/index_codes.inc"
};

// One character's codes, whichever table they come from.
struct Handler {
  CharKind kind = kIgnored;
  uint8_t count = 0;  // main codes
  uint8_t code[4] = {};
  uint8_t extra_count = 0;  // extra code (international, kana), unprintable code, modifier
  uint8_t extra[2] = {};
  uint8_t kana = 0;
};

void PutBigEndian(uint32_t v, uint8_t bytes, uint8_t* out) {
  for (uint8_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
}

Handler HandlerOf(char16_t unit) {
  Handler h;
  if (unit <= 0xFF) {
    const CharCode& c = kGeneralCodes[unit];
    h.kind = c.kind;
    h.count = c.count;
    h.code[0] = c.code[0];
    h.code[1] = c.code[1];
    if (c.kind == kInternational || c.kind == kUnprintable) {
      h.extra_count = 1;
      h.extra[0] = c.extra;
    }
    return h;
  }
  const auto* end = std::end(kExtendedCodes);
  const auto* run = std::upper_bound(std::begin(kExtendedCodes), end, unit,
                                     [](char16_t u, const CodeRun& r) { return u < r.first; });
  if (run == std::begin(kExtendedCodes)) return h;
  --run;
  if (unit - run->first >= run->count) return h;
  const uint32_t offset = static_cast<uint32_t>(unit - run->first) * run->step;
  h.kind = run->kind;
  if (run->kind == kUnprintable || run->kind == kModifier) {
    h.extra_count = run->extra_bytes;
    PutBigEndian(run->extra + offset, run->extra_bytes, h.extra);
    return h;
  }
  h.count = run->code_bytes;
  PutBigEndian(run->code + offset, run->code_bytes, h.code);
  h.extra_count = run->extra_bytes;
  PutBigEndian(run->extra, run->extra_bytes, h.extra);
  h.kana = run->kana;
  return h;
}

constexpr uint8_t kTextEnd = 0x01;
constexpr uint8_t kTextExtraEnd = 0x00;
constexpr uint8_t kExtraPlaceholder = 0x02;
constexpr uint8_t kUnprintableMidfix = 0x06;
constexpr uint16_t kUnprintableOffsetFlag = 0x8000;
constexpr uint8_t kKanaStart = 0x80;
constexpr uint8_t kKanaDefault = 0x03;  // trailing flags of this value are dropped
constexpr uint8_t kKanaSuffix[] = {0xFF, 0x02, 0x80, 0xFF, 0x80};
constexpr uint8_t kKanaBeforeUnprintable = 0xFF;
constexpr size_t kMaxIndexedCharacters = 255;

void Flip(std::vector<uint8_t>* bytes, size_t from) {
  for (size_t i = from; i < bytes->size(); ++i) (*bytes)[i] = static_cast<uint8_t>(~(*bytes)[i]);
}

Status AppendTextKey(std::string_view text, bool ascending, std::vector<uint8_t>* key) {
  std::u16string units;
  if (!Utf8ToUtf16(text, Utf8::kGeneralised, &units)) {
    return Status::InvalidArgument("text for an index key is not valid UTF-8");
  }
  if (units.size() > kMaxIndexedCharacters) units.resize(kMaxIndexedCharacters);
  const size_t start = key->size();
  bool extra_begun = false;
  std::vector<uint8_t> extra;   // the extra part
  size_t extra_characters = 0;  // characters with main codes that the extra part accounts for
  size_t modifier_prefix = 0;   // 1 when the extra part began with a modifier byte
  std::vector<uint8_t> unprintable;
  std::vector<uint8_t> kana;
  size_t main_characters = 0;
  for (char16_t unit : units) {
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      key->resize(start);
      return Status::NotSupported(
          "text for an index key holds a character beyond U+FFFF, which has no General sort "
          "codes");
    }
    const Handler h = HandlerOf(unit);
    const size_t position = main_characters;
    key->insert(key->end(), h.code, h.code + h.count);
    if (h.count > 0) ++main_characters;
    if (h.kind == kSimple || h.kind == kIgnored) continue;
    const bool has_extra = h.kind == kInternational || (h.kind == kKana && h.extra_count > 0);
    if (has_extra || h.kind == kModifier) {
      extra_begun = true;
      if (extra_characters < position) {
        extra.insert(extra.end(), position - extra_characters, kExtraPlaceholder);
        extra_characters = position;
      }
      if (has_extra) {
        extra.insert(extra.end(), h.extra, h.extra + h.extra_count);
        ++extra_characters;
      } else if (!extra.empty()) {
        extra.back() = static_cast<uint8_t>(extra.back() + h.extra[0]);
      } else {
        extra.push_back(h.extra[0]);
        modifier_prefix = 1;
      }
    }
    if (h.kind == kUnprintable) {
      // The position counts what the extra part would hold by now, written or not.
      const size_t p =
          extra_begun ? extra.size() + (position - extra_characters) - modifier_prefix : position;
      const auto offset = static_cast<uint16_t>(kUnprintableOffsetFlag | (7 + 4 * p));
      unprintable.push_back(static_cast<uint8_t>(offset >> 8));
      unprintable.push_back(static_cast<uint8_t>(offset & 0xFF));
      unprintable.push_back(kUnprintableMidfix);
      unprintable.insert(unprintable.end(), h.extra, h.extra + h.extra_count);
    }
    if (h.kind == kKana) kana.push_back(h.kana);
  }
  key->push_back(kTextEnd);
  while (!extra.empty() && extra.back() <= kExtraPlaceholder) extra.pop_back();
  key->insert(key->end(), extra.begin(), extra.end());
  if (!unprintable.empty() || !kana.empty()) {
    key->insert(key->end(), {kTextEnd, kTextEnd});
    if (!kana.empty()) {
      while (!kana.empty() && kana.back() == kKanaDefault) kana.pop_back();
      for (size_t i = 0; i < kana.size(); i += 3) {
        uint8_t b = kKanaStart;
        for (size_t k = 0; k < 3 && i + k < kana.size(); ++k) {
          b = static_cast<uint8_t>(b | (kana[i + k] << (2 * (2 - k))));
        }
        key->push_back(b);
      }
      key->insert(key->end(), std::begin(kKanaSuffix), std::end(kKanaSuffix));
      if (!unprintable.empty()) key->push_back(kKanaBeforeUnprintable);
    }
    if (!unprintable.empty()) {
      key->push_back(kTextEnd);
      key->insert(key->end(), unprintable.begin(), unprintable.end());
    }
  }
  if (!ascending) {
    key->push_back(kTextExtraEnd);
    Flip(key, start);
  }
  key->push_back(kTextExtraEnd);
  return Status::Ok();
}

void AppendBigEndian(uint64_t v, size_t size, std::vector<uint8_t>* key) {
  for (size_t i = size; i-- > 0;) key->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendInteger(int64_t v, size_t size, bool ascending, std::vector<uint8_t>* key) {
  const size_t start = key->size();
  AppendBigEndian(static_cast<uint64_t>(v), size, key);
  (*key)[start] ^= 0x80;
  if (!ascending) Flip(key, start);
}

void AppendFloating(uint64_t bits, size_t size, bool ascending, std::vector<uint8_t>* key) {
  const size_t start = key->size();
  AppendBigEndian(bits, size, key);
  const bool negative = ((*key)[start] & 0x80) != 0;
  if (!negative) (*key)[start] ^= 0x80;
  if (negative == ascending) Flip(key, start);
}

void AppendBinary(std::span<const uint8_t> data, bool ascending, std::vector<uint8_t>* key) {
  size_t pos = 0;
  while (data.size() - pos > 8) {
    const size_t start = key->size();
    key->insert(key->end(), data.begin() + static_cast<ptrdiff_t>(pos),
                data.begin() + static_cast<ptrdiff_t>(pos + 8));
    if (!ascending) Flip(key, start);
    key->push_back(9);  // more follows; never flipped
    pos += 8;
  }
  const size_t rest = data.size() - pos;
  if (rest == 0) return;
  const size_t start = key->size();
  key->insert(key->end(), data.begin() + static_cast<ptrdiff_t>(pos), data.end());
  key->insert(key->end(), 8 - rest, 0);
  key->push_back(static_cast<uint8_t>(rest));
  if (!ascending) Flip(key, start);
}

// Jet 4 writes decimal keys in its first ("legacy") form: the stored 17 bytes with the
// magnitude wholly big-endian; then, when the sign agrees with the order (negative ascending,
// positive descending), every byte flipped; then the sign byte replaced by 00 for a negative
// value and FF otherwise. Descending keys so put every negative before every positive value,
// each side in descending order: Access 2007 and later sort them properly, Jet 4 does not. A
// zero magnitude is not negative, whatever its sign byte says.
void AppendDecimal(const Numeric& n, bool ascending, std::vector<uint8_t>* key) {
  const bool negative = n.negative && std::any_of(n.magnitude.begin(), n.magnitude.end(),
                                                  [](uint32_t w) { return w != 0; });
  const size_t start = key->size();
  key->push_back(0);
  for (uint32_t word : n.magnitude) AppendBigEndian(word, 4, key);
  if (negative == ascending) Flip(key, start);
  (*key)[start] = negative ? kDecimalNegative : kDecimalNotNegative;
}

bool FitsSigned(int64_t v, size_t size) {
  const int64_t limit = int64_t{1} << (8 * size - 1);
  return v >= -limit && v < limit;
}

Status WrongKind(uint8_t type) {
  return Status::InvalidArgument("value does not fit an index key of column type " +
                                 std::to_string(type));
}

}  // namespace

IndexKeyColumn KeyColumnOf(const Column& column, bool ascending) {
  // Descriptor bytes 11 and 12 hold a text column's sort order where a numeric column keeps
  // its precision and scale.
  return {column.type, ascending, static_cast<uint16_t>(column.precision | (column.scale << 8)),
          column.sort_version};
}

Status AppendIndexKey(const IndexKeyColumn& column, const Value& value, std::vector<uint8_t>* key) {
  const auto type = static_cast<ColumnType>(column.type);
  if (!IsIndexableType(column.type)) {
    return Status::NotSupported("column type " + std::to_string(column.type) +
                                " has no index key encoding here");
  }
  const bool asc = column.ascending;
  if (type == ColumnType::kBoolean) {
    // Jet keeps a yes/no value in the null mask, so it is never Null; a Null reads as false.
    const bool* b = std::get_if<bool>(&value);
    if (b == nullptr && !std::holds_alternative<Null>(value)) return WrongKind(column.type);
    const bool v = b != nullptr && *b;
    key->push_back(asc ? kAscendingStart : kDescendingStart);
    const uint8_t code = v ? kBooleanTrueAscending : kBooleanFalseAscending;
    key->push_back(asc ? code : static_cast<uint8_t>(~code));
    return Status::Ok();
  }
  if (std::holds_alternative<Null>(value)) {
    key->push_back(asc ? kAscendingNull : kDescendingNull);
    return Status::Ok();
  }
  const size_t start = key->size();
  key->push_back(asc ? kAscendingStart : kDescendingStart);
  Status s = Status::Ok();
  switch (type) {
    case ColumnType::kByte: {
      const int64_t* v = std::get_if<int64_t>(&value);
      if (v == nullptr || *v < 0 || *v > 0xFF) {
        s = WrongKind(column.type);
        break;
      }
      const auto b = static_cast<uint8_t>(*v);
      key->push_back(asc ? b : static_cast<uint8_t>(~b));
      break;
    }
    case ColumnType::kInteger:
    case ColumnType::kLong: {
      const size_t size = type == ColumnType::kInteger ? 2 : 4;
      const int64_t* v = std::get_if<int64_t>(&value);
      if (v == nullptr || !FitsSigned(*v, size)) {
        s = WrongKind(column.type);
        break;
      }
      AppendInteger(*v, size, asc, key);
      break;
    }
    case ColumnType::kCurrency: {
      const Currency* v = std::get_if<Currency>(&value);
      if (v == nullptr) {
        s = WrongKind(column.type);
        break;
      }
      AppendInteger(v->scaled, 8, asc, key);
      break;
    }
    case ColumnType::kFloat: {
      const double* v = std::get_if<double>(&value);
      if (v == nullptr) {
        s = WrongKind(column.type);
        break;
      }
      AppendFloating(std::bit_cast<uint32_t>(static_cast<float>(*v)), 4, asc, key);
      break;
    }
    case ColumnType::kDouble:
    case ColumnType::kDateTime: {
      double d = 0;
      if (const double* v = std::get_if<double>(&value)) {
        d = *v;
      } else if (const DateTime* t = std::get_if<DateTime>(&value)) {
        d = t->days;
      } else {
        s = WrongKind(column.type);
        break;
      }
      AppendFloating(std::bit_cast<uint64_t>(d), 8, asc, key);
      break;
    }
    case ColumnType::kNumeric: {
      const Numeric* v = std::get_if<Numeric>(&value);
      if (v == nullptr) {
        s = WrongKind(column.type);
        break;
      }
      AppendDecimal(*v, asc, key);
      break;
    }
    case ColumnType::kRepId: {
      const Guid* g = std::get_if<Guid>(&value);
      if (g == nullptr) {
        s = WrongKind(column.type);
        break;
      }
      // Stored form: Data1 (u32), Data2, Data3 (u16) little-endian; the key takes text order.
      const auto& b = g->bytes;
      const uint8_t text_order[16] = {b[3], b[2], b[1],  b[0],  b[5],  b[4],  b[7],  b[6],
                                      b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
      AppendBinary(text_order, asc, key);
      break;
    }
    case ColumnType::kBinary: {
      const Bytes* v = std::get_if<Bytes>(&value);
      if (v == nullptr) {
        s = WrongKind(column.type);
        break;
      }
      AppendBinary(*v, asc, key);
      break;
    }
    case ColumnType::kText:
    case ColumnType::kMemo: {
      const std::string* v = std::get_if<std::string>(&value);
      if (v == nullptr) {
        s = WrongKind(column.type);
        break;
      }
      if (column.sort_order != 0x0409 || column.sort_version != 0) {
        s = Status::NotSupported("text sort order " + std::to_string(column.sort_order) +
                                 " version " + std::to_string(column.sort_version) +
                                 " has no index key encoding here");
        break;
      }
      s = AppendTextKey(*v, asc, key);
      break;
    }
    default:
      s = WrongKind(column.type);
      break;
  }
  if (!s.ok()) key->resize(start);
  return s;
}

Status EncodeIndexKey(std::span<const IndexKeyColumn> columns, std::span<const Value> values,
                      std::vector<uint8_t>* key) {
  const size_t start = key->size();
  for (size_t i = 0; i < columns.size() && i < values.size(); ++i) {
    Status s = AppendIndexKey(columns[i], values[i], key);
    if (!s.ok()) {
      key->resize(start);
      return s;
    }
  }
  return Status::Ok();
}

void AppendIndexRowPointer(uint32_t page, uint8_t slot, std::vector<uint8_t>* entry) {
  AppendBigEndian(page & 0xFFFFFFu, 3, entry);
  entry->push_back(slot);
}

}  // namespace quorvane::jet
