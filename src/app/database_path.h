// Where the database file lives on Linux: the place that stands for the fixed Windows path
// C:\WINDOWS\SYSTEM\Tessaly.mdb, following the XDG base directory rules for user data.
#pragma once

#include <string>

namespace quorvane::app {

// `$XDG_DATA_HOME/quorvane/Tessaly.mdb`; `HOME/.local/share/quorvane/Tessaly.mdb` when
// `xdg_data_home` is null, empty or relative (the XDG rules say to ignore a relative one).
// Null arguments stand for unset variables. Empty when neither gives an absolute folder.
std::string DatabasePath(const char* xdg_data_home, const char* home);

// DatabasePath for this process: XDG_DATA_HOME and HOME, or the user's home folder from the
// password database when HOME is unset.
std::string DatabasePathForThisUser();

}  // namespace quorvane::app
