// Page access: see page_file.h.
#include "core/data/jet/page_file.h"

#include <algorithm>
#include <string>

#include "core/data/jet/page_format.h"

namespace quorvane::jet {

std::span<const uint8_t> Page::bytes() const {
  if (data_ == nullptr) return {};
  return {data_.get(), kPageSize};
}

std::unique_ptr<PageFile> PageFile::Open(File* file, uint64_t size) {
  uint64_t count = size / kPageSize;
  // pg/row pointers hold 24-bit page numbers; pages beyond can never be reached.
  if (count > 0x01000000u) count = 0x01000000u;
  return std::unique_ptr<PageFile>(new PageFile(file, static_cast<uint32_t>(count)));
}

Status PageFile::ReadPage(uint32_t number, Page* out) {
  // Every page number comes from the file; this is the one check that keeps reads inside it.
  if (number >= page_count_) {
    return Status::Corruption("page " + std::to_string(number) +
                              " is beyond the end of the file (" + std::to_string(page_count_) +
                              " pages)");
  }
  Chunk* victim = &chunks_[0];
  for (Chunk& chunk : chunks_) {
    if (chunk.count != 0 && number >= chunk.first && number - chunk.first < chunk.count) {
      chunk.used = ++clock_;
      // Aliasing constructor: shares ownership of the chunk's buffer, no allocation.
      *out = Page(std::shared_ptr<const uint8_t>(
                      chunk.data, chunk.data.get() + size_t{number - chunk.first} * kPageSize),
                  number);
      return Status::Ok();
    }
    if (chunk.used < victim->used) victim = &chunk;
  }

  const uint32_t first = number - number % kChunkPages;
  const uint32_t count = std::min(kChunkPages, page_count_ - first);
  // A buffer that a Page handle still refers to stays with that handle; take a fresh one.
  if (victim->data == nullptr || victim->data.use_count() > 1) {
    victim->data = std::shared_ptr<uint8_t>(new uint8_t[size_t{kChunkPages} * kPageSize],
                                            std::default_delete<uint8_t[]>());
  }
  victim->count = 0;
  const size_t bytes = size_t{count} * kPageSize;
  size_t read = 0;
  Status s = file_->ReadAt(uint64_t{first} * kPageSize, {victim->data.get(), bytes}, &read);
  if (!s.ok()) return s.NamingFile();
  if (read != bytes) {
    return Status::IOError("short read of page " + std::to_string(number) +
                           ": the file shrank while it was being read");
  }
  victim->first = first;
  victim->count = count;
  victim->used = ++clock_;
  *out = Page(std::shared_ptr<const uint8_t>(
                  victim->data, victim->data.get() + size_t{number - first} * kPageSize),
              number);
  return Status::Ok();
}

}  // namespace quorvane::jet
