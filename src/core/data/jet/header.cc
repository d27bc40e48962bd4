// The database header: see header.h.
#include "core/data/jet/header.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/data/jet/byte_reader.h"
#include "core/data/jet/page_format.h"

namespace quorvane::jet {
namespace {

// Decides from a file's first page and its size whether the engine can read it, and opens it.
// OpenDatabaseFile passes the open file to CheckFileHeader, which reads at most one page and hands
// the bytes to CheckHeader. That judges the plain bytes (engine name, version) and the size first,
// then XORs the masked bytes with the keystream from HeaderMask. The creation date has to be
// unmasked before the password test, because PasswordPattern derives the password field's pattern
// from it.
std::array<uint8_t, 128> ComputeHeaderMask() {
  // RC4: key scheduling over the 4-byte key, then 128 bytes of keystream.
  std::array<uint8_t, 256> s;
  for (size_t i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (size_t i = 0; i < 256; ++i) {
    // The casts to uint8_t give the modulo 256 that RC4 needs, here and in the keystream loop.
    j = static_cast<uint8_t>(j + s[i] + kRc4HeaderKey[i % 4]);
    std::swap(s[i], s[j]);
  }
  std::array<uint8_t, 128> pad;
  uint8_t a = 0, b = 0;
  for (size_t k = 0; k < pad.size(); ++k) {
    a = static_cast<uint8_t>(a + 1);
    b = static_cast<uint8_t>(b + s[a]);
    std::swap(s[a], s[b]);
    pad[k] = s[static_cast<uint8_t>(s[a] + s[b])];
  }
  return pad;
}

bool EngineNameIs(std::span<const uint8_t> head, const char* name) {
  // The field is 16 bytes: the name and NUL padding.
  size_t n = std::strlen(name);
  if (!InBounds(head.size(), kHeaderEngineNameOffset, kHeaderEngineNameSize)) return false;
  if (std::memcmp(head.data() + kHeaderEngineNameOffset, name, n) != 0) return false;
  // Without the padding test a longer name that merely begins with `name` would match too.
  for (size_t i = n; i < kHeaderEngineNameSize; ++i) {
    if (head[kHeaderEngineNameOffset + i] != 0) return false;
  }
  return true;
}

// The 4-byte pattern Jet 4 XORs over the password field: the creation date's whole days.
std::array<uint8_t, 4> PasswordPattern(double date) {
  int32_t days = 0;
  // NaN, infinities and dates beyond int32_t keep 0 days, as converting them would be undefined.
  // For example, 36526.5 gives 36526 = 0x8EAE, so the pattern is AE 8E 00 00.
  if (std::isfinite(date) && date > -2147483648.0 && date < 2147483648.0) {
    days = static_cast<int32_t>(std::trunc(date));
  }
  uint32_t u = static_cast<uint32_t>(days);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}

}  // namespace

// Computed on the first call and shared from then on; C++ makes the initialisation of a local
// static thread-safe.
const std::array<uint8_t, 128>& HeaderMask() {
  static const std::array<uint8_t, 128> mask = ComputeHeaderMask();
  return mask;
}

Status CheckHeader(std::span<const uint8_t> head, uint64_t file_size) {
  if (file_size == 0) return Status::Corruption("the file is empty");
  // A Jet file starts with 00 and names its engine at 4..19; anything else is not ours at all.
  bool jet = EngineNameIs(head, kJetEngineName);
  bool ace = EngineNameIs(head, kAceEngineName);
  bool msisam = EngineNameIs(head, kMsisamEngineName);
  // The size test comes first in the condition, so a short head is refused before its bytes are
  // indexed.
  if (head.size() <= kHeaderVersionOffset || head[kHeaderMagicOffset] != 0 ||
      !(jet || ace || msisam)) {
    return Status::Corruption("not a Jet database (no Jet header at the start of the file)");
  }
  if (msisam) {
    return Status::NotSupported("MSISAM (Microsoft Money) files are not supported");
  }
  uint8_t version = head[kHeaderVersionOffset];
  if (ace || version >= 2) {
    return Status::NotSupported("Access 2007 and later (ACE) files are not supported");
  }
  if (version == kVersionJet3) {
    return Status::NotSupported("Jet 3 (Access 97) files are not supported");
  }
  // Page 0, the global map (1) and the catalog's definition (2) must all be there; a size that
  // is not whole pages means the file was cut short.
  if (file_size < 3 * kPageSize) {
    return Status::Corruption("the file is truncated: " + std::to_string(file_size) +
                              " bytes, fewer than the 3 pages a Jet 4.0 database has");
  }
  // 12289 bytes pass the test above (3 pages are 12288) but leave a remainder of 1 and fail here.
  if (file_size % kPageSize != 0) {
    return Status::Corruption("the file is truncated: its size, " + std::to_string(file_size) +
                              " bytes, is not a whole number of 4096-byte pages");
  }
  // `head` can be shorter than `file_size` suggests, since a read may bring fewer bytes; the loop
  // below indexes the whole masked range.
  if (head.size() < kHeaderMaskedOffset + kHeaderMaskedSize) {
    return Status::Corruption("the header page is truncated");
  }
  std::array<uint8_t, kHeaderMaskedSize> plain;
  const auto& mask = HeaderMask();
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = head[kHeaderMaskedOffset + i] ^ mask[i];
  // Takes an offset within the page, as the constants give it, and maps it into `plain`, which
  // begins at kHeaderMaskedOffset.
  const auto field = [&](size_t offset) { return plain.data() + (offset - kHeaderMaskedOffset); };

  if (LoadU32(field(kHeaderDbKeyOffset)) != 0) {
    return Status::NotSupported("the database is encrypted (encoded), which is not supported");
  }
  uint64_t date_bits = LoadU64(field(kHeaderCreationDateOffset));
  double date;
  std::memcpy(&date, &date_bits, sizeof date);
  std::array<uint8_t, 4> pattern = PasswordPattern(date);
  const uint8_t* password = field(kHeaderPasswordOffset);
  for (size_t i = 0; i < kHeaderPasswordSize; ++i) {
    // With no password the field holds just the repeated pattern, so each byte XORs to 0; one byte
    // left over means a password is set.
    if ((password[i] ^ pattern[i % 4]) != 0) {
      return Status::NotSupported(
          "the database is protected by a database password, which is not supported");
    }
  }
  return Status::Ok();
}

Status CheckFileHeader(File& file, uint64_t file_size) {
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(file_size, kPageSize)));
  size_t read = 0;
  // An empty file is not read at all; CheckHeader reports it from the size.
  if (!head.empty()) {
    Status s = file.ReadAt(0, head, &read);
    if (!s.ok()) return s.NamingFile();
    head.resize(read);
  }
  return CheckHeader(head, file_size);
}

Status OpenDatabaseFile(Env& env, const std::string& path, DatabaseFile* out) {
  DatabaseFile db;
  Status s = env.OpenForRead(path, &db.file);
  if (!s.ok()) return s.NamingFile();
  uint64_t size = 0;
  s = db.file->Size(&size);
  if (!s.ok()) return s.NamingFile();
  s = CheckFileHeader(*db.file, size);
  if (!s.ok()) return s;
  // The PageFile is given a raw pointer to the File. Moving `db` moves only the unique_ptrs, so
  // the File keeps its address.
  db.pages = PageFile::Open(db.file.get(), size);
  *out = std::move(db);
  return Status::Ok();
}

}  // namespace quorvane::jet
