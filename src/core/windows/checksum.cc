/*
 * Turns an ad count into the checksum's value and its text, passing an empty result on to the
 * caller as soon as a 16-bit step overflows.
 */
#include "core/windows/checksum.h"

#include <cmath>

#include "core/frame/numbers.h"

namespace quorvane::main_window {

std::optional<double> ChecksumValue(int64_t ad_count) {
  const std::optional<int16_t> count = frame::ToInt16(ad_count);
  if (!count) return std::nullopt;
  // With the addend 1000, a count of 31767 gives 32767 and passes; 31768 would give 32768 and ends
  // here.
  const std::optional<int16_t> sum = frame::AddInt16(*count, CkSumAddend);
  if (!sum) return std::nullopt;
  const std::optional<int16_t> product = frame::MultiplyInt16(*sum, CkSumFactor);
  if (!product) return std::nullopt;
  return std::sin(static_cast<double>(*product));
}

std::string ChecksumText(double checksum_value) { return frame::DoubleToText(checksum_value, "."); }

std::optional<std::string> ChecksumForAdCount(int64_t ad_count) {
  const std::optional<double> value = ChecksumValue(ad_count);
  if (!value) return std::nullopt;
  return ChecksumText(*value);
}

}  // namespace quorvane::main_window
