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

// The checksum of a table of `ad_count` ads: the sine, in radians, of
// (ad_count + CkSumAddend) * CkSumFactor, each step in 16-bit signed arithmetic as the check
// does it; nullopt when a step leaves that range (ad_count outside -32768 .. kMaxAds).
std::optional<double> ChecksumValue(int64_t ad_count);

// The checksum as text. It always uses "." as the decimal separator, whatever the user's
// locale, so that a database prepared on one machine passes the check on any other.
std::string ChecksumText(double checksum_value);

// The stored-checksum text for a table of `ad_count` ads (ChecksumValue as ChecksumText).
std::optional<std::string> ChecksumForAdCount(int64_t ad_count);

}  // namespace quorvane::main_window
