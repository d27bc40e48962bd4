/*
 * Builds a web view's context menu from the place it was asked for and carries out the entry
 * chosen. When the view emits customContextMenuRequested, PlaceOf copies the engine's request into
 * a MenuPlace, ContextMenuEntries turns that into a list without touching any widget, and the
 * handler makes a QMenu of it. Choosing an entry calls Act, with the link saved along with it.
 */
#include "qt/web_context_menu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPoint>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "qt/web_browser_handoff.h"

namespace quorvane::qt {
namespace {

// Adds a line only after a real entry, so a menu neither starts with one nor shows two in a row:
// in a text field off a link the first entry is Cut.
void Separate(std::vector<MenuEntry>& entries) {
  if (!entries.empty() && entries.back().item != MenuItem::kSeparator) {
    entries.push_back({MenuItem::kSeparator});
  }
}

MenuPlace PlaceOf(const QWebEngineContextMenuRequest& request, QWebEnginePage& page) {
  using Flag = QWebEngineContextMenuRequest::EditFlag;
  MenuPlace place;
  place.link = request.linkUrl();
  place.editable = request.isContentEditable();
  const auto flags = request.editFlags();
  place.can_cut = flags.testFlag(Flag::CanCut);
  place.can_copy = flags.testFlag(Flag::CanCopy);
  place.can_paste = flags.testFlag(Flag::CanPaste);
  place.can_select_all = flags.testFlag(Flag::CanSelectAll);
  place.has_selection = !request.selectedText().isEmpty();
  place.can_go_back = page.history()->canGoBack();
  place.can_go_forward = page.history()->canGoForward();
  return place;
}

void CopyLinkAddress(const QUrl& link) {
  auto* data = new QMimeData;
  // Fully encoded, so the copied text is plain ASCII: a space in the path is pasted as %20.
  data->setText(link.toString(QUrl::FullyEncoded));
  data->setUrls({link});
  // The clipboard takes ownership of the data, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
}

// Looks the page up when the entry is chosen, so the action goes to the page the view has then.
void Act(QWebEngineView* view, MenuItem item, const QUrl& link) {
  QWebEnginePage* page = view->page();
  switch (item) {
    case MenuItem::kBack:
      page->triggerAction(QWebEnginePage::Back);
      break;
    case MenuItem::kForward:
      page->triggerAction(QWebEnginePage::Forward);
      break;
    case MenuItem::kReload:
      page->triggerAction(QWebEnginePage::Reload);
      break;
    case MenuItem::kCut:
      page->triggerAction(QWebEnginePage::Cut);
      break;
    case MenuItem::kCopy:
      page->triggerAction(QWebEnginePage::Copy);
      break;
    case MenuItem::kPaste:
      page->triggerAction(QWebEnginePage::Paste);
      break;
    case MenuItem::kSelectAll:
      page->triggerAction(QWebEnginePage::SelectAll);
      break;
    case MenuItem::kCopyLinkAddress:
      CopyLinkAddress(link);
      break;
    case MenuItem::kOpenLinkInBrowser:
      OpenInBrowser(link);
      break;
    case MenuItem::kSeparator:
      break;
  }
}

}  // namespace

// A link's entries come first, then those for editing or a selection. Outside the banner, an
// https: link inside selected text gives Copy link address, Open link in browser, a separator and
// Copy; a mailto: link gets no browser entry.
std::vector<MenuEntry> ContextMenuEntries(WebViewKind kind, const MenuPlace& place) {
  std::vector<MenuEntry> entries;
  if (!place.link.isEmpty()) {
    entries.push_back({MenuItem::kCopyLinkAddress});
    if (BrowserMayOpen(place.link)) entries.push_back({MenuItem::kOpenLinkInBrowser});
  }
  if (kind == WebViewKind::kBanner) return entries;
  // Editable wins over a selection: a text field gets all four entries, greyed when they cannot
  // act, and Copy is not added twice.
  if (place.editable) {
    Separate(entries);
    entries.push_back({MenuItem::kCut, place.can_cut});
    entries.push_back({MenuItem::kCopy, place.can_copy});
    entries.push_back({MenuItem::kPaste, place.can_paste});
    entries.push_back({MenuItem::kSelectAll, place.can_select_all});
  } else if (place.has_selection) {
    Separate(entries);
    entries.push_back({MenuItem::kCopy});
  }
  // Navigation is offered only when nothing above applied, so a link or a text field hides it.
  // With no history Back and Forward are greyed, while Reload stays enabled.
  if (entries.empty()) {
    entries.push_back({MenuItem::kBack, place.can_go_back});
    entries.push_back({MenuItem::kForward, place.can_go_forward});
    entries.push_back({MenuItem::kReload});
  }
  return entries;
}

const char* MenuItemText(MenuItem item) {
  switch (item) {
    case MenuItem::kBack:
      return "Back";
    case MenuItem::kForward:
      return "Forward";
    case MenuItem::kReload:
      return "Reload";
    case MenuItem::kCut:
      return "Cut";
    case MenuItem::kCopy:
      return "Copy";
    case MenuItem::kPaste:
      return "Paste";
    case MenuItem::kSelectAll:
      return "Select All";
    case MenuItem::kCopyLinkAddress:
      return "Copy link address";
    case MenuItem::kOpenLinkInBrowser:
      return "Open link in browser";
    case MenuItem::kSeparator:
      break;
  }
  return "";
}

void UseOwnContextMenu(QWebEngineView* view, WebViewKind kind) {
  // The engine's request still comes (lastContextMenuRequest), but no menu of its own.
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(view, &QWidget::customContextMenuRequested, view, [view, kind](QPoint at) {
    const QWebEngineContextMenuRequest* request = view->lastContextMenuRequest();
    if (request == nullptr) return;
    const MenuPlace place = PlaceOf(*request, *view->page());
    const std::vector<MenuEntry> entries = ContextMenuEntries(kind, place);
    if (entries.empty()) return;
    auto* menu = new QMenu(view);
    menu->setObjectName(QStringLiteral("quorvane-context-menu"));
    // popup returns at once, so the menu must outlive this handler. It deletes itself when closed;
    // otherwise each request would leave one more child on the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuEntry& entry : entries) {
      if (entry.item == MenuItem::kSeparator) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString::fromLatin1(MenuItemText(entry.item)));
      action->setEnabled(entry.enabled);
      // The link as it was when the menu opened; the page may have gone on since.
      QObject::connect(action, &QAction::triggered, view,
                       [view, item = entry.item, link = place.link] { Act(view, item, link); });
    }
    menu->popup(view->mapToGlobal(at));
  });
}

}  // namespace quorvane::qt
