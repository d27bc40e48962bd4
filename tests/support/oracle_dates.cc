/*
 * Rewrites the dates before 1899-12-30 in a table dump, from a linear reading of the stored number
 * to the one Access gives it. The header line picks the datetime columns; in the later lines only
 * those cells are replaced, and the text between them is copied as it stands. A date goes from
 * text to signed milliseconds since 1899-12-30, has its time of day mirrored, and goes back to
 * text. Text that does not parse passes through unchanged, so no call reports an error.
 */
#include "tests/support/oracle_dates.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace quorvane::testing {
namespace {

constexpr int64_t kMsPerDay = 86400000;

// Days from 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // The year is counted from March, so a leap day comes last and January and February belong to
  // the year before.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted first to round down: -1 gives
  // era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections keep the last day of the 400-year cycle in its last year: for 146096 this is
  // 145999 / 365 = 399, where 146096 / 365 would give 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

bool Number(std::string_view text, size_t at, size_t width, int64_t* out) {
  if (at + width > text.size()) return false;
  *out = 0;
  for (size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    *out = *out * 10 + (text[i] - '0');
  }
  return true;
}

// Milliseconds from 1899-12-30 of "YYYY-MM-DDTHH:MM:SS.mmm" (or a signed 6-digit year).
bool Parse(std::string_view text, int64_t* ms) {
  int64_t year = 0, month, day, hour, minute, second, millis;
  size_t at = 4;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    if (!Number(text, 1, 6, &year)) return false;
    if (text[0] == '-') year = -year;
    at = 7;
  } else if (!Number(text, 0, 4, &year)) {
    return false;
  }
  // Exactly 19 characters must follow the year, so a zone suffix or missing milliseconds makes the
  // text no date.
  if (text.size() != at + 19 || text[at] != '-' || !Number(text, at + 1, 2, &month) ||
      !Number(text, at + 4, 2, &day) || !Number(text, at + 7, 2, &hour) ||
      !Number(text, at + 10, 2, &minute) || !Number(text, at + 13, 2, &second) ||
      !Number(text, at + 16, 3, &millis)) {
    return false;
  }
  *ms = (DaysFromCivil(year, month, day) + 25569) * kMsPerDay + hour * 3600000 + minute * 60000 +
        second * 1000 + millis;
  return true;
}

std::string Format(int64_t ms) {
  int64_t days = ms / kMsPerDay, rest = ms % kMsPerDay;
  // A negative remainder borrows a day: -108000000 ms gives -1 day and -21600000, which becomes
  // day -2 at 64800000, or 18:00.
  if (rest < 0) rest += kMsPerDay, --days;
  int64_t y, m, d;
  CivilFromDays(days - 25569, &y, &m, &d);
  char text[48];
  if (y >= 0 && y <= 9999) {
    std::snprintf(text, sizeof text, "%04lld", static_cast<long long>(y));
  } else {
    std::snprintf(text, sizeof text, "%c%06lld", y < 0 ? '-' : '+',
                  static_cast<long long>(y < 0 ? -y : y));
  }
  std::string out = text;
  std::snprintf(text, sizeof text, "-%02lld-%02lldT%02lld:%02lld:%02lld.%03lld",
                static_cast<long long>(m), static_cast<long long>(d),
                static_cast<long long>(rest / 3600000), static_cast<long long>(rest / 60000 % 60),
                static_cast<long long>(rest / 1000 % 60), static_cast<long long>(rest % 1000));
  return out + text;
}

// Where each top-level element of the JSON array `line` begins and ends.
std::vector<std::pair<size_t, size_t>> Elements(std::string_view line) {
  std::vector<std::pair<size_t, size_t>> out;
  int depth = 0;
  bool in_string = false;
  size_t start = 1;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (--depth == 0 && i > start) out.emplace_back(start, i);
    } else if (c == ',' && depth == 1) {
      // Commas inside nested arrays or strings do not split, so a header's [name,type] pair stays
      // one element.
      out.emplace_back(start, i);
      start = i + 1;
    }
  }
  return out;
}

}  // namespace

std::string AccessDateFromLinear(std::string_view text) {
  int64_t linear;
  if (!Parse(text, &linear) || linear >= 0) return std::string(text);
  // The stored days were linear / kMsPerDay: Access keeps their whole part and adds the
  // fraction's magnitude as the time of day.
  const int64_t whole = linear / kMsPerDay;  // toward zero
  // For -108000000 ms whole is -1 and fraction 21600000, so the result is -64800000, 06:00 on
  // 1899-12-29. At midnight the fraction is 0 and the date stays.
  const int64_t fraction = whole * kMsPerDay - linear;
  return Format(whole * kMsPerDay + fraction);
}

std::string OracleDumpWithAccessDates(std::string_view dump) {
  const size_t header_end = dump.find('\n');
  if (header_end == std::string_view::npos) return std::string(dump);
  std::vector<size_t> dates;
  const auto header = Elements(dump.substr(0, header_end));
  // Matching the end of the raw pair tests the type, not the name: the type comes last, and quotes
  // inside a name are escaped.
  for (size_t i = 0; i < header.size(); ++i) {
    if (dump.substr(header[i].first, header[i].second - header[i].first)
            .ends_with(",\"datetime\"]"))
      dates.push_back(i);
  }
  if (dates.empty()) return std::string(dump);
  std::string out(dump.substr(0, header_end + 1));
  for (size_t at = header_end + 1; at < dump.size();) {
    size_t end = dump.find('\n', at);
    if (end == std::string_view::npos) end = dump.size();
    const std::string_view line = dump.substr(at, end - at);
    const auto cells = Elements(line);
    size_t copied = 0;
    for (size_t column : dates) {
      if (column >= cells.size()) break;
      const auto [from, to] = cells[column];
      if (to - from < 2 || line[from] != '"') continue;  // null
      // Copies up to and including the opening quote; copied then stops at the closing quote,
      // which goes out with the next piece. This relies on dates holding the columns in ascending
      // order.
      out.append(line.substr(copied, from + 1 - copied));
      out += AccessDateFromLinear(line.substr(from + 1, to - from - 2));
      copied = to - 1;
    }
    out.append(line.substr(copied));
    if (end < dump.size()) out += '\n';
    at = end + 1;
  }
  return out;
}

}  // namespace quorvane::testing
