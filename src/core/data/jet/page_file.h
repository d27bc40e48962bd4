// Page access over an open database file: checked reads of whole 4096-byte pages.
// Pages are read on demand in runs of kChunkPages, into a few cached buffers that are reused
// once no Page handle refers to them: a scan reads each page once, no buffer is touched for
// the first time per page, and memory stays bounded whatever the file's size.
#pragma once

#include <array>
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
  // One read brings this many pages; scans go through pages in ascending order.
  static constexpr uint32_t kChunkPages = 16;
  static constexpr size_t kCachedChunks = 8;

  // Wraps `file` (not owned; must outlive the PageFile). `size` is the file's size in bytes;
  // a trailing partial page is not addressable. Reads nothing: a failing read is reported by
  // the ReadPage that needs it.
  static std::unique_ptr<PageFile> Open(File* file, uint64_t size);

  uint32_t page_count() const { return page_count_; }

  // Reads page `number`. Corruption ("page N is beyond the end of the file") when
  // number >= page_count(); IOError when the read fails or comes back short.
  Status ReadPage(uint32_t number, Page* out);

 private:
  PageFile(File* file, uint32_t page_count) : file_(file), page_count_(page_count) {}

  struct Chunk {
    uint32_t first = 0;  // first page held
    uint32_t count = 0;  // pages held; 0 while the slot is unused
    uint64_t used = 0;   // for least-recently-used replacement
    std::shared_ptr<uint8_t> data;
  };

  File* file_;
  uint32_t page_count_;
  uint64_t clock_ = 0;
  std::array<Chunk, kCachedChunks> chunks_;
};

}  // namespace quorvane::jet
