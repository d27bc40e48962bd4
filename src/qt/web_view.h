// The embedded web views. Everything that touches Qt WebEngine is here, and nothing here runs
// before the first web view is created: a window without one never starts the engine.
#pragma once

class QString;
class QWidget;

namespace quorvane::qt {

// A web view with the defaults a desktop user expects from embedded pages: requests for new
// windows open nothing, permission requests are denied, no notification of the view is
// reported to anyone.
QWidget* CreateWebView(QWidget* parent);

// Starts loading `address`, unchanged, and returns at once. REQUIRES: `view` came from
// CreateWebView.
void NavigateWebView(QWidget* view, const QString& address);

}  // namespace quorvane::qt
