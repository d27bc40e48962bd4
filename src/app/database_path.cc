/*
 * Builds the path as text from the first absolute base folder; nothing here creates or checks it.
 */
#include "app/database_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace quorvane::app {
namespace {

constexpr std::string_view kRelativePath = "quorvane/Tessaly.mdb";

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// Trailing slashes go first, so "/data//" gives "/data/quorvane/Tessaly.mdb"; a lone "/" stays and
// gets no second slash.
std::string Join(std::string folder, std::string_view rest) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder != "/") folder += '/';
  folder += rest;
  return folder;
}

}  // namespace

std::string DatabasePath(const char* xdg_data_home, const char* home) {
  if (IsAbsolute(xdg_data_home)) return Join(xdg_data_home, kRelativePath);
  if (IsAbsolute(home)) return Join(Join(home, ".local/share"), kRelativePath);
  return {};
}

std::string DatabasePathForThisUser() {
  const char* home = std::getenv("HOME");
  // An empty or relative HOME also takes this fallback; with no password entry, DatabasePath
  // ignores it.
  if (!IsAbsolute(home)) {
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr) home = pw->pw_dir;
  }
  return DatabasePath(std::getenv("XDG_DATA_HOME"), home);
}

}  // namespace quorvane::app
