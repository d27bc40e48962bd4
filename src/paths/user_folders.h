// Where the program keeps things on Linux, following the XDG base directory rules: the
// database file (the place that stands for the fixed Windows path C:\WINDOWS\SYSTEM\Tessaly.mdb)
// and the web views' storage beside it, and their cache.
#pragma once

#include <string>

namespace quorvane::paths {

// `$XDG_DATA_HOME/quorvane/Tessaly.mdb`; `HOME/.local/share/quorvane/Tessaly.mdb` when
// `xdg_data_home` is null, empty or relative (the XDG rules say to ignore a relative one).
// Null arguments stand for unset variables. Empty when neither gives an absolute folder.
std::string DatabasePath(const char* xdg_data_home, const char* home);

// `$XDG_DATA_HOME/quorvane`, or `HOME/.local/share/quorvane`, by the rules of DatabasePath:
// the folder that holds the database and what the web views keep.
std::string DataFolder(const char* xdg_data_home, const char* home);

// `$XDG_CACHE_HOME/quorvane`, or `HOME/.cache/quorvane` when `xdg_cache_home` is null, empty
// or relative. Empty when neither gives an absolute folder.
std::string CacheFolder(const char* xdg_cache_home, const char* home);

// DataFolder, CacheFolder and DatabasePath for this process: the XDG variables and HOME, or
// the user's home folder from the password database when HOME is unset.
std::string DataFolderForThisUser();
std::string CacheFolderForThisUser();
std::string DatabasePathForThisUser();

}  // namespace quorvane::paths
