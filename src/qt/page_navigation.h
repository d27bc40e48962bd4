// The address rule on one page (the rules themselves are address_rule.h's): the program's
// addresses are loaded only when a web page may have them, and a local page of the program's
// own says why not, before the address reaches the engine (whose browser side acts on some
// addresses, chrome://crash among them, before any navigation), and what the page does itself
// goes by the same rule. It keeps what the view shows, so that the page's crash recovery
// (page_recovery.h) can show it again. Part of the web module.
#pragma once

#include <QString>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineView;

namespace quorvane::qt {

class PageNavigation {
 public:
  // For `page`, which outlives it.
  explicit PageNavigation(QWebEnginePage* page);

  // Starts loading `address` in `view`, whose page is this one, or shows a local page saying
  // why not (and says so on stderr); either way returns at once.
  void Navigate(QWebEngineView* view, const QString& address);

  // The page's acceptNavigationRequest: whether it may go to `url`. What pages do themselves
  // (links, scripts, forms, redirects, frames) goes by the same rule as the program's
  // addresses, and a local page stays among local files.
  bool Accept(const QUrl& url, QWebEnginePage::NavigationType type, bool main_frame) const;

  // The address the program last handed over; before the first, the page's own.
  QString Handed() const { return handed_.isNull() ? address_.toString() : handed_; }

  // Shows the program's own page `html` in place of any web page.
  void ShowLocalPage(const QString& html);

  // Loads what the view showed again: the local page on show, or the web address.
  void ShowAgain();

 private:
  void Refuse(const QString& address, const QString& reason);

  QWebEnginePage* const page_;
  QUrl address_;        // the web address on show, to load again after an abnormal end
  QString local_page_;  // the local page on show instead, if any
  QString handed_;      // the address the program last handed over, as it came
};

}  // namespace quorvane::qt
