/*
 * Builds a small HTML page from three escaped texts, the address shortened first, and reduces a
 * text to one bounded line for printing.
 */
#include "qt/local_page.h"

#include <QString>

#include "qt/shown_address.h"

namespace quorvane::qt {
namespace {

// Of an address it did not load, a view's own page shows this much.
constexpr qsizetype kShownAddressChars = 2000;

}  // namespace

QString LocalPage(const QString& heading, const QString& address, const QString& reason) {
  // One arg call fills the places in a single pass, so a "%3" inside an address stays as it is;
  // chained calls would put the reason there.
  return QStringLiteral(
             "<!doctype html><html><head><meta charset='utf-8'><title>%1</title>"
             "<style>body{font:13px sans-serif;margin:8px 12px;color:#333}"
             "h1{font-size:15px;margin:0 0 4px}code{word-break:break-all}</style></head>"
             "<body><h1>%1</h1><p><code>%2</code></p><p>%3</p></body></html>")
      .arg(heading.toHtmlEscaped(), ShownAddress(address, kShownAddressChars).toHtmlEscaped(),
           reason.toHtmlEscaped());
}

QString OneLine(QString text) {
  // Cut first, so the loop visits at most 203 characters; a text of exactly 200 stays whole.
  if (text.size() > 200) text = text.left(200) + QStringLiteral("...");
  for (QChar& c : text) {
    if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
  }
  return text;
}

}  // namespace quorvane::qt
