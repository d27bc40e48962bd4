// What a web view shows and says of an address it does not show as a web page: the small
// local page the program draws itself, and the one line that goes to the terminal. Shared by
// the page's address rule (page_navigation.h), its crash recovery (page_recovery.h) and the
// stopped engine's notice (engine_stopped.h); no engine, so that tests can run them.
#pragma once

class QString;

namespace quorvane::qt {

// The HTML of a local page headed `heading` that shows `address` (as ShownAddress shows it)
// and `reason`, every text escaped.
QString LocalPage(const QString& heading, const QString& address, const QString& reason);

// What reaches the terminal of a text the database or a page chose: one line, bounded (its
// first 200 characters and "..."), with every control character as "?".
QString OneLine(QString text);

}  // namespace quorvane::qt
