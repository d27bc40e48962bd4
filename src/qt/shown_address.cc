#include "qt/shown_address.h"

#include <QChar>
#include <QString>

namespace quorvane::qt {

QString ShownAddress(const QString& address, qsizetype max_chars) {
  const bool cut = address.size() > max_chars;
  QString shown;
  shown.reserve(cut ? max_chars + 40 : address.size());
  QString kept = cut ? address.left(max_chars) : address;
  // Never half a character beyond U+FFFF.
  if (cut && !kept.isEmpty() && kept.back().isHighSurrogate()) kept.chop(1);
  for (QChar c : kept) {
    // Format characters (Cf) hold every bidirectional control, the marks among them, and the
    // zero-width ones; surrogates pass, so that characters beyond U+FFFF stay whole.
    const QChar::Category category = c.category();
    if (category == QChar::Other_Format || category == QChar::Other_Control) {
      shown += QStringLiteral("\\u") +
               QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0')).toUpper();
    } else {
      shown += c;
    }
  }
  if (cut) shown += QStringLiteral("... (%1 characters in all)").arg(address.size());
  return shown;
}

}  // namespace quorvane::qt
