// A fresh folder under $TMPDIR (or the system's temporary directory), removed with everything
// in it on destruction, also what a test made unreadable or read-only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` in the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes `bytes` to File(name).
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

 private:
  std::string path_;
};

}  // namespace quorvane::testing
