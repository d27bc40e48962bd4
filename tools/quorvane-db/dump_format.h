// The canonical text form of a database's table list and of one table (JSON Lines), the form
// an independent reader prints too, so that the two can be compared byte for byte.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/jet/jet.h"

namespace quorvane::db {

// Text too large to build in one std::string without copies: kept in blocks that are filled
// in order and never moved, so growth copies nothing and touches each byte once. The first
// block is small and of ordinary pages, so that a short text costs little; the others are
// whole huge pages where the kernel allows it, which saves most of a long text's page faults.
// It takes the appends a std::string does, so that one printer serves both.
class BlockText {
 public:
  static constexpr size_t kFirstBlockSize = size_t{256} << 10;
  static constexpr size_t kBlockSize = size_t{2} << 20;  // one x86-64 huge page

  BlockText() = default;
  BlockText(BlockText&& other) noexcept;
  BlockText& operator=(BlockText&& other) noexcept;
  ~BlockText();

  void push_back(char c) {
    if (cursor_ == limit_) NextBlock();
    *cursor_++ = c;
  }
  void append(const char* p, size_t n) {
    if (static_cast<size_t>(limit_ - cursor_) >= n) {
      if (n != 0) std::memcpy(cursor_, p, n);  // either pointer may be null when n is 0
      cursor_ += n;
    } else {
      AppendAcrossBlocks(p, n);
    }
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  void append(size_t n, char c) {
    for (size_t i = 0; i < n; ++i) push_back(c);
  }

  size_t size() const;
  std::string ToString() const;

  // Writes the whole text to `fd`, retrying short writes. False with errno set on failure.
  bool WriteTo(int fd) const;

 private:
  struct Block {
    char* data;
    size_t capacity;
  };

  void NextBlock();
  void AppendAcrossBlocks(const char* p, size_t n);
  void Release();
  size_t BlockUsed(size_t b) const;

  std::vector<Block> blocks_;  // all full but the last
  char* cursor_ = nullptr;     // the next byte of the last block; null before the first
  char* limit_ = nullptr;      // the last block's end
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
