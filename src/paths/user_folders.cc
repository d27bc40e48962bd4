/*
 * Works out where the program's data, cache and database belong, as text only: no folder is
 * created or checked. The functions with parameters depend on their arguments alone, and the
 * ForThisUser ones feed them the process's environment. An empty result means that no absolute
 * base folder was found.
 */
#include "paths/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace quorvane::paths {
namespace {

constexpr std::string_view kFolder = "quorvane";
constexpr std::string_view kDatabaseFile = "Tessaly.mdb";

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// Leaves one slash at the seam: "/data//" and "quorvane" give "/data/quorvane", and "/" gives
// "/quorvane".
std::string Join(std::string folder, std::string_view rest) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder != "/") folder += '/';
  folder += rest;
  return folder;
}

// The program's folder under an XDG base folder, or under its default beneath the home folder.
std::string ProgramFolder(const char* xdg_folder, const char* home, std::string_view home_default) {
  if (IsAbsolute(xdg_folder)) return Join(xdg_folder, kFolder);
  if (IsAbsolute(home)) return Join(Join(home, home_default), kFolder);
  return {};
}

const char* HomeForThisUser() {
  const char* home = std::getenv("HOME");
  if (!IsAbsolute(home)) {
    // A relative or empty HOME comes here too. Without a password entry the unusable value stays,
    // and ProgramFolder rejects it.
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr) home = pw->pw_dir;
  }
  return home;
}

}  // namespace

std::string DataFolder(const char* xdg_data_home, const char* home) {
  return ProgramFolder(xdg_data_home, home, ".local/share");
}

std::string CacheFolder(const char* xdg_cache_home, const char* home) {
  return ProgramFolder(xdg_cache_home, home, ".cache");
}

std::string DatabasePath(const char* xdg_data_home, const char* home) {
  const std::string folder = DataFolder(xdg_data_home, home);
  // An empty folder must not reach Join, which would make "/Tessaly.mdb" of it.
  return folder.empty() ? folder : Join(folder, kDatabaseFile);
}

std::string DataFolderForThisUser() {
  return DataFolder(std::getenv("XDG_DATA_HOME"), HomeForThisUser());
}

std::string CacheFolderForThisUser() {
  return CacheFolder(std::getenv("XDG_CACHE_HOME"), HomeForThisUser());
}

std::string DatabasePathForThisUser() {
  return DatabasePath(std::getenv("XDG_DATA_HOME"), HomeForThisUser());
}

}  // namespace quorvane::paths
