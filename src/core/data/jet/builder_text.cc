/*
 * Turns UTF-16 text into its stored bytes by trying three forms in turn: one byte per character,
 * the escaped two-byte form, then plain UCS-2.
 */
#include "core/data/jet/builder_text.h"

#include "core/data/jet/builder_format.h"

namespace quorvane::jet::build {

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
  // Two characters take 4 bytes either way; three take 5 instead of 6.
  if (allow_compression && one_byte && text.size() > 2 && text.size() <= kMaxCompressedChars) {
    out->push_back(0xFF);
    out->push_back(0xFE);
    for (char16_t u : text) out->push_back(static_cast<uint8_t>(u));
    return true;
  }
  // Exactly FF FE (a lone U+FEFF) reads back as U+FEFF: only longer texts need the escape.
  if (text.size() >= 2 && text[0] == 0xFEFF) {
    // All units are tested before anything is appended, so a false result leaves *out unchanged.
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
