// The stored-checksum text that the main window's integrity check and quorvane-db share.
#include "core/windows/checksum.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane::main_window {
namespace {

// Expected texts computed independently (Python: '%.15g' % math.sin(n + 1000)).
struct CountCase {
  int64_t ad_count;
  std::optional<std::string> text;
};

// clang-format off
const CountCase kCounts[] = {
    {0,      "0.826879540532003"},
    {1,      "0.919990597586322"},
    {3,      "-0.739241600940262"},
    {7,      "0.992861866200276"},
    {-1000,  "0"},                    // sin(0): no separator, no trailing zeros
    {-32768, "-0.213432326754298"},   // the lowest count the 16-bit sum still holds
    {31767,  "0.187506553941389"},    // kMaxAds: 31767 + 1000 = 32767
    {31768,  std::nullopt},           // the sum overflows
    {32767,  std::nullopt},
    {32768,  std::nullopt},           // the count itself overflows
    {-32769, std::nullopt},
};
// clang-format on

TEST(Checksum, TextForAdCount) {
  for (const CountCase& c : kCounts) {
    SCOPED_TRACE(c.ad_count);
    EXPECT_EQ(ChecksumForAdCount(c.ad_count), c.text);
  }
}

TEST(Checksum, ConstantsAllowAtMost31767Ads) {
  EXPECT_EQ(kMaxAds, 31767);
  EXPECT_TRUE(ChecksumForAdCount(kMaxAds).has_value());
  EXPECT_FALSE(ChecksumForAdCount(kMaxAds + 1).has_value());
}

TEST(Checksum, TextAlwaysUsesPoint) {
  EXPECT_EQ(ChecksumText(0.5), "0.5");
  EXPECT_EQ(ChecksumText(-0.25), "-0.25");
  EXPECT_EQ(ChecksumText(ChecksumValue(1).value()), "0.919990597586322");
}

}  // namespace
}  // namespace quorvane::main_window
