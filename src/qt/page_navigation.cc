#include "qt/page_navigation.h"

#include <QWebEngineView>
#include <cstdio>

#include "qt/address_rule.h"
#include "qt/local_page.h"
#include "qt/shown_address.h"

namespace quorvane::qt {

PageNavigation::PageNavigation(QWebEnginePage* page) : page_(page) {
  QObject::connect(page, &QWebEnginePage::urlChanged, page, [this](const QUrl& url) {
    if (local_page_.isEmpty() && IsWebScheme(url.scheme())) address_ = url;
  });
}

void PageNavigation::Navigate(QWebEngineView* view, const QString& address) {
  handed_ = address;
  QUrl url;
  const QString reason = RefusalReason(address, &url);
  if (!reason.isEmpty()) {
    Refuse(address, reason);
    return;
  }
  local_page_.clear();
  address_ = url;
  // Through the view, as the program's own loads have always gone (the timer benchmark
  // watches that call).
  view->setUrl(url);
  // An address short enough here may still grow past the engine's limit in its own form
  // (it escapes more characters); the engine then keeps the page it had.
  if (url.toEncoded().size() > kLongestAddress / 3 &&
      page_->requestedUrl().toEncoded().size() < url.toEncoded().size() / 2) {
    Refuse(address, TooLong());
  }
}

bool PageNavigation::Accept(const QUrl& url, QWebEnginePage::NavigationType type,
                            bool main_frame) const {
  // The program's own: an address that Navigate let through, or a local page of its own.
  if (type == QWebEnginePage::NavigationTypeTyped) return true;
  return PageMayNavigate(page_->url(), url, main_frame,
                         type == QWebEnginePage::NavigationTypeReload ||
                             type == QWebEnginePage::NavigationTypeBackForward);
}

void PageNavigation::ShowLocalPage(const QString& html) {
  local_page_ = html;
  page_->setHtml(html);
}

void PageNavigation::ShowAgain() {
  if (!local_page_.isEmpty()) {
    ShowLocalPage(local_page_);
  } else {
    page_->setUrl(address_);
  }
}

void PageNavigation::Refuse(const QString& address, const QString& reason) {
  std::fprintf(stderr, "quorvane: not loaded in a web view: %s (%s)\n",
               qPrintable(OneLine(ShownAddress(address, 200))), qPrintable(reason));
  ShowLocalPage(LocalPage(QStringLiteral("This address is not loaded"), address, reason));
}

}  // namespace quorvane::qt
