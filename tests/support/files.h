// Whole files in and out, for the byte-identity checks of the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::testing {

// The whole file; empty when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
// Replaces the file with `bytes` / `text`; a failure fails the calling test.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);
// The names in `dir`, sorted.
std::vector<std::string> ListDir(const std::string& dir);

}  // namespace quorvane::testing
