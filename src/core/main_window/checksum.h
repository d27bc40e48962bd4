// The checksum over the ADS table: the main window's integrity check computes it, and
// quorvane-db stores it, from this one code so that the two can never disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane::main_window {

// (AdCount + CkSumAddend) * CkSumFactor must stay within 16 bits; with these the check allows
// up to kMaxAds ads.
inline constexpr int16_t CkSumAddend = 1000;
inline constexpr int16_t CkSumFactor = 1;
inline constexpr int kMaxAds = 32767 - CkSumAddend;

// Steps 4 and 5 of the check for the 16-bit product of steps 2 and 3: the sine, in radians.
double ChecksumValue(int16_t product);

// The checksum as text. It always uses "." as the decimal separator, whatever the user's
// locale, so that a database prepared on one machine passes the check on any other.
std::string ChecksumText(double checksum_value);

// The stored-checksum text for a table of `ad_count` ads; nullopt when steps 2 or 3 would
// leave the 16-bit range (ad_count outside -32768 .. kMaxAds).
std::optional<std::string> ChecksumForAdCount(int64_t ad_count);

}  // namespace quorvane::main_window
