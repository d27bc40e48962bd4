// The web engine's command-line flags, as QTWEBENGINE_CHROMIUM_FLAGS holds them.
#pragma once

#include <QString>
#include <QStringList>

namespace quorvane::qt {

// `flags` with every one of `features` among Blink's disabled features: added to the
// --disable-blink-features flag already there (the engine takes only the last of that flag),
// or in a flag of their own after the others. A feature already listed is not added again.
QString WithBlinkFeaturesDisabled(const QString& flags, const QStringList& features);

}  // namespace quorvane::qt
