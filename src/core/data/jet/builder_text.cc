#include "core/data/jet/builder_text.h"

#include "core/data/jet/builder_format.h"

namespace quorvane::jet::build {

bool Utf8ToUtf16(std::string_view utf8, std::u16string* out) {
  out->clear();
  out->reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    uint32_t c = 0;
    size_t extra = 0;
    uint32_t min = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      c = lead & 0x1Fu, extra = 1, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      c = lead & 0x0Fu, extra = 2, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      c = lead & 0x07u, extra = 3, min = 0x10000;
    } else {
      return false;
    }
    if (extra > utf8.size() - i - 1) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3Fu);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += extra + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(c));
    }
  }
  return true;
}

namespace {

void AppendUcs2(const std::u16string& text, std::vector<uint8_t>* out) {
  for (size_t i = 0; i < text.size(); ++i) {
    out->push_back(static_cast<uint8_t>(text[i] & 0xFF));
    out->push_back(static_cast<uint8_t>(text[i] >> 8));
  }
}

}  // namespace

bool EncodeText(const std::u16string& text, bool allow_compression, std::vector<uint8_t>* out) {
  bool one_byte = true;
  for (char16_t u : text) one_byte = one_byte && u >= 0x01 && u <= 0xFF;
  if (allow_compression && one_byte && text.size() > 2 && text.size() <= kMaxCompressedChars) {
    out->push_back(0xFF);
    out->push_back(0xFE);
    for (char16_t u : text) out->push_back(static_cast<uint8_t>(u));
    return true;
  }
  // Exactly FF FE (a lone U+FEFF) reads back as U+FEFF: only longer texts need the escape.
  if (text.size() >= 2 && text[0] == 0xFEFF) {
    for (char16_t u : text) {
      if ((u & 0xFF) == 0) return false;
    }
    out->push_back(0xFF);
    out->push_back(0xFE);
    out->push_back(0x00);
    AppendUcs2(text, out);
    return true;
  }
  AppendUcs2(text, out);
  return true;
}

}  // namespace quorvane::jet::build
