// Page access over an open database file: checked reads of whole 4096-byte pages.
// A small file is read whole once (one pread); a large one is read a page at a time on demand,
// so memory stays bounded whatever the file's size.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/data/jet/env.h"
#include "core/data/jet/status.h"

namespace quorvane::jet {

// One page's bytes, kept alive as long as the handle is.
class Page {
 public:
  Page() = default;
  Page(std::shared_ptr<const uint8_t> data, uint32_t number)
      : data_(std::move(data)), number_(number) {}
  std::span<const uint8_t> bytes() const;
  uint32_t number() const { return number_; }
  bool empty() const { return data_ == nullptr; }

 private:
  std::shared_ptr<const uint8_t> data_;
  uint32_t number_ = 0;
};

class PageFile {
 public:
  // Files up to this size are read whole when opened.
  static constexpr uint64_t kWholeFileLimit = 64ull << 20;

  // Wraps `file` (not owned; must outlive the PageFile). `size` is the file's size in bytes;
  // a trailing partial page is not addressable. IOError if a read fails.
  static Status Open(File* file, uint64_t size, std::unique_ptr<PageFile>* out);

  uint32_t page_count() const { return page_count_; }

  // Reads page `number`. Corruption ("page N is beyond the end of the file") when
  // number >= page_count(); IOError when the read fails or comes back short.
  Status ReadPage(uint32_t number, Page* out);

 private:
  PageFile(File* file, uint32_t page_count) : file_(file), page_count_(page_count) {}

  File* file_;
  uint32_t page_count_;
  std::shared_ptr<uint8_t> whole_;  // the whole file, when it is small
  // On-demand mode: the most recently read page, since scans touch each page several times.
  Page last_;
};

}  // namespace quorvane::jet
