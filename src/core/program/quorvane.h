// The program as it ships: its two windows wired to the frame over the Jet database file. The
// top layer: it alone knows every window and which one starts.
#pragma once

#include <memory>
#include <string>

#include "core/data/database.h"
#include "core/frame/platform.h"
#include "core/frame/program.h"

namespace quorvane {

// The program on `platform` (which must outlive it) over the database file at
// `database_path`; call Start() on it, then deliver the platform's events to it.
std::unique_ptr<frame::Program> NewQuorvaneProgram(frame::Platform& platform,
                                                   std::string database_path);

// The same over any Database (tests use it to put a prepared or failing one in place). The
// program owns it and destroys it after its windows.
std::unique_ptr<frame::Program> NewQuorvaneProgram(frame::Platform& platform,
                                                   std::unique_ptr<data::Database> database);

}  // namespace quorvane
