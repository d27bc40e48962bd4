// How the program shows an address it did not load, on its own page: every character as it
// is, but those that change how the text around them reads or that cannot be seen, which are
// shown as escapes, so that one address cannot pass for another; and bounded in length.
#pragma once

#include <QtGlobal>

class QString;

namespace quorvane::qt {

// `address` with bidirectional controls (U+202A-202E, U+2066-2069, U+200E, U+200F, U+061C),
// every other invisible format character and every control character written as "\uXXXX"
// (so "\u202E" for the right-to-left override), and cut to its first `max_chars` characters
// with a note of its full length when it is longer.
QString ShownAddress(const QString& address, qsizetype max_chars);

}  // namespace quorvane::qt
