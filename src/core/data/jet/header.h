// The database header (page 0): what kind of file this is, and whether we can read it.
// Refuses everything that is not a plain, unencrypted, password-free Jet 4.0 database.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/data/jet/env.h"
#include "core/data/jet/page_file.h"
#include "core/data/jet/status.h"

namespace quorvane::jet {

// The 128-byte XOR pad over header bytes 0x18..0x97: RC4 keystream of key C7 DA 39 6B.
const std::array<uint8_t, 128>& HeaderMask();

// Checks `head` (the file's first bytes, up to one page) of a file of `file_size` bytes.
// OK for a Jet 4.0 file; NotSupported for Jet 3, ACE, MSISAM, page encryption and a database
// password; Corruption for an empty, truncated or non-Jet file. The message gives the reason
// only (no path).
// Decisions: a Jet 4.0 file must hold at least 3 whole pages (header, global map, catalog
// definition) and its size must be a whole number of pages; anything else is truncated.
Status CheckHeader(std::span<const uint8_t> head, uint64_t file_size);

// An open, checked database file.
struct DatabaseFile {
  std::unique_ptr<File> file;
  std::unique_ptr<PageFile> pages;
};

// Opens `path` for reading through `env`, checks its header and sets up page access.
// IOError if it cannot be opened or read (a directory: "is a directory"); else as CheckHeader.
// The message names the reason only; callers put the path in front.
Status OpenDatabaseFile(Env& env, const std::string& path, DatabaseFile* out);

// Checks the header of an already open file (for callers that open it for writing).
Status CheckFileHeader(File& file, uint64_t file_size);

}  // namespace quorvane::jet
