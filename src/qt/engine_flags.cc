/*
 * Merges feature names into one word of a flag string, leaving the other words in their order.
 */
#include "qt/engine_flags.h"

#include <QString>
#include <QStringList>

namespace quorvane::qt {

QString WithBlinkFeaturesDisabled(const QString& flags, const QStringList& features) {
  static const QString kFlag = QStringLiteral("--disable-blink-features=");
  // The engine splits its flags at spaces, and so does this.
  QStringList words = flags.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  qsizetype at = -1;
  for (qsizetype i = 0; i < words.size(); ++i) {
    if (words[i].startsWith(kFlag)) at = i;
  }
  if (at < 0) {
    words << kFlag;
    at = words.size() - 1;
  }
  // With A,B listed and features B and C, only C is added and the word ends in A,B,C; a flag just
  // appended starts from an empty list.
  QStringList listed = words[at].mid(kFlag.size()).split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const QString& feature : features) {
    if (!listed.contains(feature)) listed << feature;
  }
  words[at] = kFlag + listed.join(QLatin1Char(','));
  return words.join(QLatin1Char(' '));
}

}  // namespace quorvane::qt
