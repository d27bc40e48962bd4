// Qt's logging as the program sets it up before anything logs.
#pragma once

namespace quorvane::app {

// Turns off Qt WebEngine's informational start-up block ("qt.webenginecontext:", the GL and
// sandbox details of the engine's context) on stderr, which is noise in a terminal and a
// desktop's journal. Warnings and errors still show. A user who sets QT_LOGGING_RULES (or
// QT_LOGGING_CONF) gets exactly the logging asked for.
void QuietQtLogging();

}  // namespace quorvane::app
