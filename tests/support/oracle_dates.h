// The one known difference between the jet-oracle (npm mdb-reader) and our reader, stated here
// for every test that compares the two. mdb-reader maps a stored date D linearly
// (D * 86400000 ms from 1899-12-30), which before 1899-12-30 is not what Access stores: Access
// counts the whole days back and adds the fraction as the time of day, so -1.25 is
// 1899-12-29T06:00:00 to Access, Jackcess and us, and 1899-12-28T18:00:00 to mdb-reader. Dates
// from 1899-12-30 on, and earlier ones at midnight, read the same in both.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::testing {

// The jet-oracle's dump of one table (its header line, then one JSON array a row) with every
// datetime value before 1899-12-30 read as Access reads it; all else byte for byte as given.
std::string OracleDumpWithAccessDates(std::string_view dump);

// One canonical date text ("1899-12-28T18:00:00.000") of mdb-reader's linear reading as Access
// reads the same stored value; other texts ("Invalid Date") unchanged.
std::string AccessDateFromLinear(std::string_view text);

}  // namespace quorvane::testing
