/*
 * Silences one Qt log category unless either environment variable is set, even to an empty value.
 */
#include "app/logging_rules.h"

#include <QLoggingCategory>
#include <cstdlib>

namespace quorvane::app {

void QuietQtLogging() {
  if (std::getenv("QT_LOGGING_RULES") != nullptr || std::getenv("QT_LOGGING_CONF") != nullptr)
    return;
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

}  // namespace quorvane::app
