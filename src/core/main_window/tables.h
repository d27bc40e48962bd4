// The tables and columns of the database that the windows read and write, named once.
#pragma once

#include <string_view>

namespace quorvane::main_window {

// One row (the first is the one read): the agreement, its acceptance, the stored checksum.
inline constexpr std::string_view kChecksumTable = "CKSUM";
inline constexpr std::string_view kCheckSumColumn = "CheckSum";
inline constexpr std::string_view kReadUserColumn = "ReadUser";
inline constexpr std::string_view kUserAgreeColumn = "UserAgree";

// One row per ad, in the order shown.
inline constexpr std::string_view kAdsTable = "ADS";
inline constexpr std::string_view kTimeIntervalColumn = "TimeInterval";
inline constexpr std::string_view kAdUrlColumn = "AdURL";

// One row per chat room.
inline constexpr std::string_view kRoomsTable = "ROOMS";
inline constexpr std::string_view kRoomNameColumn = "RoomName";
inline constexpr std::string_view kRoomUrlColumn = "RoomURL";

}  // namespace quorvane::main_window
