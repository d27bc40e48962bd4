// The web views' own context menus, in place of the engine's (which offers what the program
// has no use for, or must not do: view the page's source, inspect it, save it, open a link in
// a new tab or window). Part of the web module.
#pragma once

#include <QUrl>
#include <vector>

#include "qt/web_profiles.h"

class QWebEngineView;

namespace quorvane::qt {

enum class MenuItem {
  kBack,
  kForward,
  kReload,
  kCut,
  kCopy,
  kPaste,
  kSelectAll,
  kCopyLinkAddress,
  kOpenLinkInBrowser,
  kSeparator,
};

struct MenuEntry {
  MenuItem item;
  bool enabled = true;
  bool operator==(const MenuEntry&) const = default;
};

// Where the menu was asked for, as the engine says.
struct MenuPlace {
  QUrl link;  // empty when not on a link
  bool editable = false;
  bool can_cut = false, can_copy = false, can_paste = false, can_select_all = false;
  bool has_selection = false;
  bool can_go_back = false, can_go_forward = false;
};

// The entries, as a browser shows them: on a link, Copy link address and (for an http: or
// https: link) Open link in browser; in a text field Cut, Copy, Paste and Select All, each
// enabled when it can act; on selected text Copy; elsewhere Back, Forward (enabled when there
// is a page to go to) and Reload. The banner's menu has the link's entries only, so nothing
// off a link. Empty: no menu.
std::vector<MenuEntry> ContextMenuEntries(WebViewKind kind, const MenuPlace& place);

// What an entry says.
const char* MenuItemText(MenuItem item);

// Makes `view` show ContextMenuEntries, and do what they say, in place of the engine's menu.
void UseOwnContextMenu(QWebEngineView* view, WebViewKind kind);

}  // namespace quorvane::qt
