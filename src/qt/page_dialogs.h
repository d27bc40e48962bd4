// What a page asks with a dialog (alert, confirm, prompt, the question before it is left) is
// answered at once: a dialog that waited for the user would hold up the engine for every
// view, and the program with it. The banner asks nothing, as an ad has no business asking the
// user anything; the chat view shows what its page said in a notice, a line across the top of
// the view. Part of the web module; no engine, so that tests can run it.
#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <utility>

class QEvent;
class QLabel;
class QObject;
class QWidget;

namespace quorvane::qt {

enum class WebViewKind : int;

// The line across the top of the chat view for what a page asked with a dialog: it waits for
// no one, and stays until OK or the next page.
class PageNotice : public QFrame {
 public:
  // A child of `view`, hidden until Show.
  explicit PageNotice(QWidget* view);

  // Shows `text`, its first kNoticeChars characters and "..." when it is longer.
  void Show(const QString& text);

  // Of a page's dialog text, the notice shows this much.
  static constexpr qsizetype kNoticeChars = 300;

 protected:
  bool eventFilter(QObject*, QEvent* event) override;

 private:
  void Place();

  QLabel* text_;
};

// The answers to one page's dialogs, for a view of `kind`; what a chat page asked goes to
// `notify` (the view's notice), if set.
class PageDialogs {
 public:
  PageDialogs(WebViewKind kind, std::function<void(const QString&)> notify);

  // Where what a page asked goes; set when a view takes a page made ahead of it.
  void SetNotify(std::function<void(const QString&)> notify) { notify_ = std::move(notify); }

  // The page's alert(message).
  void Alert(const QString& message);
  // The page's confirm(message), or the engine's question before the page is left: the
  // answer.
  bool Confirm(const QString& message);
  // The page's prompt(message): whether it was answered (never; no text is given).
  bool Prompt(const QString& message);

 private:
  void Notify(const QString& text);

  const WebViewKind kind_;
  std::function<void(const QString&)> notify_;
};

}  // namespace quorvane::qt
