// Page access: see page_file.h.
#include "core/data/jet/page_file.h"

#include <string>

#include "core/data/jet/page_format.h"

namespace quorvane::jet {

std::span<const uint8_t> Page::bytes() const {
  if (data_ == nullptr) return {};
  return {data_.get(), kPageSize};
}

Status PageFile::Open(File* file, uint64_t size, std::unique_ptr<PageFile>* out) {
  uint64_t count = size / kPageSize;
  // pg/row pointers hold 24-bit page numbers; pages beyond can never be reached.
  if (count > 0x01000000u) count = 0x01000000u;
  std::unique_ptr<PageFile> pages(new PageFile(file, static_cast<uint32_t>(count)));
  if (size <= kWholeFileLimit && count > 0) {
    size_t bytes = static_cast<size_t>(count * kPageSize);
    std::shared_ptr<uint8_t> whole(new uint8_t[bytes], std::default_delete<uint8_t[]>());
    size_t read = 0;
    Status s = file->ReadAt(0, {whole.get(), bytes}, &read);
    if (!s.ok()) return s;
    if (read != bytes) {
      return Status::IOError("short read: the file shrank while it was being read");
    }
    pages->whole_ = std::move(whole);
  }
  *out = std::move(pages);
  return Status::Ok();
}

Status PageFile::ReadPage(uint32_t number, Page* out) {
  // Every page number comes from the file; this is the one check that keeps reads inside it.
  if (number >= page_count_) {
    return Status::Corruption("page " + std::to_string(number) +
                              " is beyond the end of the file (" + std::to_string(page_count_) +
                              " pages)");
  }
  if (whole_ != nullptr) {
    // Aliasing constructor: shares ownership of the whole buffer, no allocation.
    *out = Page(std::shared_ptr<const uint8_t>(whole_, whole_.get() + size_t{number} * kPageSize),
                number);
    return Status::Ok();
  }
  if (!last_.empty() && last_.number() == number) {
    *out = last_;
    return Status::Ok();
  }
  std::shared_ptr<uint8_t> data(new uint8_t[kPageSize], std::default_delete<uint8_t[]>());
  size_t read = 0;
  Status s = file_->ReadAt(uint64_t{number} * kPageSize, {data.get(), kPageSize}, &read);
  if (!s.ok()) return s;
  if (read != kPageSize) {
    return Status::IOError("short read of page " + std::to_string(number) +
                           ": the file shrank while it was being read");
  }
  last_ = Page(std::move(data), number);
  *out = last_;
  return Status::Ok();
}

}  // namespace quorvane::jet
