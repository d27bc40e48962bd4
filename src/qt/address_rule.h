// Which addresses a web view loads: only what a web page may be, by its scheme. Pure rules on
// addresses, for the web module's Navigate and its navigation check; the engine never sees an
// address they refuse, as its browser side acts on some (chrome://crash among them) before any
// navigation.
#pragma once

#include <QLatin1String>
#include <QtGlobal>
#include <array>

class QString;
class QUrl;

namespace quorvane::qt {

// The schemes of the pages a view loads; the empty address and about:blank load too. Every
// other scheme (javascript:, data:, the engine's own chrome: and view-source:, qrc:, ...) is
// refused.
inline constexpr std::array<QLatin1String, 3> kWebSchemes{
    QLatin1String("http"), QLatin1String("https"), QLatin1String("file")};

// The engine's longest address (Chromium's 2 MiB); a longer one it drops without a word, and
// the view would go on showing the page before it.
inline constexpr qsizetype kLongestAddress = 2 * 1024 * 1024;

// Whether `scheme` (as QUrl gives it, in lower case) is one of kWebSchemes.
bool IsWebScheme(const QString& scheme);

bool IsAboutBlank(const QUrl& url);

// Why an address of at most kLongestAddress is refused.
QString TooLong();

// Why the view refuses `address`, handed over by the program, or empty when it may be loaded;
// `url` receives the address as the engine is to have it.
QString RefusalReason(const QString& address, QUrl* url);

// Whether a page showing `from` may take its main frame (`main_frame`) or one of its frames to
// `to` by itself: a link, a script, a form, a redirect. `again` is a reload or a step back or
// forward in its history, which goes back to where it has been. The program's own addresses
// (RefusalReason's) are not asked about.
bool PageMayNavigate(const QUrl& from, const QUrl& to, bool main_frame, bool again);

}  // namespace quorvane::qt
