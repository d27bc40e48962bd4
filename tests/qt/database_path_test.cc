// Where the program looks for its database on Linux.
#include <gtest/gtest.h>

#include "paths/user_folders.h"

namespace quorvane::paths {
namespace {

// The variables come in as plain arguments, so the environment of the test run plays no part.
// nullptr stands for an unset variable and "" for one set to nothing; both lead to the fallback
// under home. A relative value is passed over too: "data" with home "/home/u/" is expected to give
// "/home/u/.local/share/quorvane/Tessaly.mdb", with one slash at the join. When home gives nothing
// either, the expected result is the empty string.
TEST(DatabasePath, FollowsTheXdgRules) {
  struct Case {
    const char* name;
    const char* xdg_data_home;
    const char* home;
    const char* expected;
  };
  // clang-format off
  const Case kCases[] = {
      {"XDG_DATA_HOME set",           "/data",       "/home/u",  "/data/quorvane/Tessaly.mdb"},
      {"trailing slash",              "/data/",      "/home/u",  "/data/quorvane/Tessaly.mdb"},
      {"XDG_DATA_HOME unset",         nullptr,       "/home/u",  "/home/u/.local/share/quorvane/Tessaly.mdb"},
      {"XDG_DATA_HOME empty",         "",            "/home/u",  "/home/u/.local/share/quorvane/Tessaly.mdb"},
      {"XDG_DATA_HOME relative",      "data",        "/home/u/", "/home/u/.local/share/quorvane/Tessaly.mdb"},
      {"root's home",                 nullptr,       "/",        "/.local/share/quorvane/Tessaly.mdb"},
      {"XDG_DATA_HOME is the root",   "/",           "/home/u",  "/quorvane/Tessaly.mdb"},
      {"no usable folder",            "",            "",         ""},
      {"nothing set",                 nullptr,       nullptr,    ""},
      {"spaces kept",                 "/my data",    "/home/u",  "/my data/quorvane/Tessaly.mdb"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    // All rows share the one check below, so the trace is what tells which row failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DatabasePath(c.xdg_data_home, c.home), c.expected);
  }
}

// The web views keep their storage beside the database and their cache under the cache base
// folder, by the same rules.
TEST(ProgramFolders, FollowTheXdgRules) {
  // One value plays both XDG variables, which is why the first row expects the same folder twice.
  // The fallback rows tell the two functions apart: .local/share for the data, .cache for the
  // cache.
  struct Case {
    const char* name;
    const char* xdg_home;
    const char* home;
    const char* data;
    const char* cache;
  };
  // clang-format off
  const Case kCases[] = {
      {"XDG variable set",      "/x/",     "/home/u", "/x/quorvane",                  "/x/quorvane"},
      {"XDG variable unset",    nullptr,   "/home/u", "/home/u/.local/share/quorvane", "/home/u/.cache/quorvane"},
      {"XDG variable relative", "x",       "/home/u", "/home/u/.local/share/quorvane", "/home/u/.cache/quorvane"},
      {"no usable folder",      "",        nullptr,   "",                              ""},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DataFolder(c.xdg_home, c.home), c.data);
    EXPECT_EQ(CacheFolder(c.xdg_home, c.home), c.cache);
  }
}

}  // namespace
}  // namespace quorvane::paths
