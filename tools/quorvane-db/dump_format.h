// The canonical text form of a database's table list and of one table (JSON Lines), the form
// an independent reader prints too, so that the two can be compared byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/jet/jet.h"

namespace quorvane::db {

// Text too large to build in one std::string without copies: kept in fixed blocks that are
// filled in order and never moved, so growth copies nothing and touches each byte once. The
// blocks are whole huge pages where the kernel allows it, which saves most page faults.
class BlockText {
 public:
  static constexpr size_t kBlockSize = size_t{2} << 20;  // one x86-64 huge page

  BlockText() = default;
  BlockText(BlockText&& other) noexcept;
  BlockText& operator=(BlockText&& other) noexcept;
  ~BlockText();

  void Append(std::string_view text);
  size_t size() const { return size_; }
  std::string ToString() const;

  // Writes the whole text to `fd`, retrying short writes. False with errno set on failure.
  bool WriteTo(int fd) const;

 private:
  std::vector<char*> blocks_;  // all full but the last
  size_t size_ = 0;
};

// Appends one user-table name per line (raw UTF-8, each line ending in "\n") to *out.
// On failure *out is unchanged and the status says why (file and reason named).
jet::Status FormatTableList(const std::string& path, std::string* out);

// Appends the dump of `table`: line 1 the [[name, type], ...] pairs in column order, then one
// JSON array of values per row, in scan order. On failure *out is unchanged.
jet::Status FormatTableDump(const std::string& path, std::string_view table, std::string* out);
jet::Status FormatTableDump(const std::string& path, std::string_view table, BlockText* out);

// The pieces, for tests and for callers that already hold a Table.
void AppendTableDump(const jet::Table& table, std::string* out);
void AppendJsonString(std::string_view wtf8, std::string* out);
void AppendJsNumber(double value, std::string* out);
void AppendDate(double days, std::string* out);  // the string's contents, without quotes
std::string_view ColumnTypeName(uint8_t type);

}  // namespace quorvane::db
