#include "qt/qt_platform.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextOption>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "qt/busy_wait.h"
#include "qt/controls.h"
#include "qt/termination_signals.h"
#include "qt/web_view.h"

// The window icon, our own artwork, kept as XPM source.
#include "qt/icons/quorvane_16.xpm"
#include "qt/icons/quorvane_32.xpm"

namespace quorvane::qt {

using frame::ControlDesign;
using frame::ControlKind;

namespace {

constexpr double kTwipsPerInch = 1440.0;
// The status when an exception reaches the platform, which the Program is meant never to let
// happen; the run ends rather than carry on in an unknown state.
constexpr int kEscapedExceptionStatus = 70;
constexpr char kMessageBoxName[] = "QuorvaneMessageBox";
constexpr char kErrorReportName[] = "QuorvaneErrorReport";

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int TwipsToPixels(int twips, int dpi) {
  return static_cast<int>(std::lround(twips * static_cast<double>(dpi) / kTwipsPerInch));
}

// Edges are converted, not sizes, so that controls that meet in twips meet in pixels.
QRect ControlRect(const ControlDesign& c, int dpi_x, int dpi_y) {
  const int left = TwipsToPixels(c.left, dpi_x);
  const int top = TwipsToPixels(c.top, dpi_y);
  const int right = TwipsToPixels(c.left + c.width, dpi_x);
  const int bottom = TwipsToPixels(c.top + c.height, dpi_y);
  return QRect(left, top, right - left, bottom - top);
}

QIcon ProgramIcon() {
  QIcon icon;
  icon.addPixmap(QPixmap(quorvane_32_xpm));
  icon.addPixmap(QPixmap(quorvane_16_xpm));
  return icon;
}

// A multi-line text box reports only what the user typed, never the program's own SetText.
class MultiLineTextBox : public QPlainTextEdit {
 public:
  explicit MultiLineTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus on, as in every text box of the program; Enter makes a new line.
    setTabChangesFocus(true);
    // A scroll bar that fills its own background is opaque. The box repaints its frame
    // whenever the focus comes or goes (a click on a button included); without this the
    // scroll bar inside it, which looks the same either way, is repainted with it.
    verticalScrollBar()->setAutoFillBackground(true);
  }
  void SetProgramText(const QString& text) {
    setting_text_ = true;
    setPlainText(text);
    setting_text_ = false;
  }
  bool setting_text() const { return setting_text_; }

 private:
  bool setting_text_ = false;
};

// Warms the web engine up, starting in the first idle moment after the watched window's first
// paint: the first window appears without waiting for the engine, and the next one (with the
// web views) finds it ready.
class WarmUpWebEngineAfterFirstPaint : public QObject {
 public:
  explicit WarmUpWebEngineAfterFirstPaint(QWidget* window) : QObject(window) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      // Queued behind the rest of this paint, the flush to the screen included.
      QTimer::singleShot(0, watched, [watched] { WarmUpWebEngine(watched); });
      deleteLater();
    }
    return false;
  }
};

// A control as made for its kind, typed once: a text box is one of three widgets (one line,
// several, or an unseen one that holds nothing, as is an unseen data source); a web view is
// the web module's widget. Owned by its window's widget.
struct WebView {
  QWidget* widget;
};
using ControlObject = std::variant<QLineEdit*, MultiLineTextBox*, UnseenControl*, PushButton*,
                                   QTimer*, DataSourceBar*, ComboList*, WebView>;

QObject* AsObject(const ControlObject& object) {
  return std::visit(
      [](auto control) -> QObject* {
        if constexpr (std::is_same_v<decltype(control), WebView>) {
          return control.widget;
        } else {
          return control;
        }
      },
      object);
}

// The control's widget; null for a timer.
QWidget* AsWidget(const ControlObject& object) {
  return std::visit(
      [](auto control) -> QWidget* {
        if constexpr (std::is_same_v<decltype(control), WebView>) {
          return control.widget;
        } else if constexpr (std::is_same_v<decltype(control), QTimer*>) {
          return nullptr;
        } else {
          return control;
        }
      },
      object);
}

// What a control's events need: its window's way to the program (QtPlatform::Report) and the
// names the program knows it by.
struct ControlEvents {
  std::function<void(const std::function<void(frame::EventSink&)>&)> report;
  std::string window;
  std::string control;
};

MultiLineTextBox* NewMultiLineTextBox(const ControlDesign& c, QWidget* top,
                                      const ControlEvents& events) {
  auto* box = new MultiLineTextBox(top);
  box->SetProgramText(ToQString(c.text));
  if (!c.vertical_scroll_bar) box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, events] {
    if (box->setting_text()) return;
    const std::string text = box->toPlainText().toStdString();
    events.report(
        [&](frame::EventSink& sink) { sink.TextEdited(events.window, events.control, text); });
  });
  return box;
}

QLineEdit* NewLineTextBox(const ControlDesign& c, QWidget* top, const ControlEvents& events) {
  auto* line = new QLineEdit(ToQString(c.text), top);
  line->setCursorPosition(0);
  QObject::connect(line, &QLineEdit::textEdited, line, [events](const QString& q) {
    const std::string text = q.toStdString();
    events.report(
        [&](frame::EventSink& sink) { sink.TextEdited(events.window, events.control, text); });
  });
  return line;
}

PushButton* NewButton(const ControlDesign& c, QWidget* top, const ControlEvents& events) {
  auto* button = new PushButton(ToQString(c.text), top);
  // Neither the default nor the cancel button: Enter and Esc elsewhere press no button.
  button->setAutoDefault(false);
  button->setDefault(false);
  QObject::connect(button, &QPushButton::clicked, button, [events] {
    events.report([&](frame::EventSink& sink) { sink.Click(events.window, events.control, 0); });
  });
  return button;
}

QTimer* NewTimer(const ControlDesign& c, QWidget* top, const ControlEvents& events) {
  auto* timer = new QTimer(top);
  // A repeating precise timer schedules each tick from the previous scheduled time, not from
  // when the handler finished, so the ticks do not drift over a long run.
  timer->setTimerType(Qt::PreciseTimer);
  timer->setInterval(c.timer_interval_ms);
  timer->setSingleShot(false);
  QObject::connect(timer, &QTimer::timeout, timer, [events] {
    events.report([&](frame::EventSink& sink) { sink.TimerTick(events.window, events.control); });
  });
  return timer;
}

ComboList* NewComboList(const ControlDesign& c, QWidget* top, const ControlEvents& events) {
  auto* list = new ComboList(
      top,
      [events](ComboList::Part part) {
        int argument = frame::kListPartButton;
        if (part == ComboList::Part::kEditArea) argument = frame::kListPartEditArea;
        if (part == ComboList::Part::kEntries) argument = frame::kListPartEntries;
        events.report(
            [&](frame::EventSink& sink) { sink.Click(events.window, events.control, argument); });
      },
      [events](int index) {
        events.report(
            [&](frame::EventSink& sink) { sink.ListChosen(events.window, events.control, index); });
      });
  list->SetEditText(ToQString(c.text));
  return list;
}

// The control `c` describes, in `top`; none when it cannot be made (a web view without the web
// module), and the window then cannot be what the program asked for.
std::optional<ControlObject> NewControl(const ControlDesign& c, QWidget* top,
                                        const ControlEvents& events) {
  if (!c.visible && (c.kind == ControlKind::kTextBox || c.kind == ControlKind::kDataSource)) {
    return new UnseenControl(top);
  }
  switch (c.kind) {
    case ControlKind::kTextBox:
      if (c.multi_line) return NewMultiLineTextBox(c, top, events);
      return NewLineTextBox(c, top, events);
    case ControlKind::kButton:
      return NewButton(c, top, events);
    case ControlKind::kTimer:
      return NewTimer(c, top, events);
    case ControlKind::kDataSource:
      return new DataSourceBar(ToQString(c.text), top);
    case ControlKind::kComboList:
      return NewComboList(c, top, events);
    case ControlKind::kWebView:
      if (QWidget* view = CreateWebView(top, c.web_view_role)) return WebView{view};
      return std::nullopt;
  }
  return std::nullopt;
}

// The names, geometry and focus of a control's widget, as its design gives them.
void PlaceWidget(const ControlDesign& c, const ControlObject& object, QWidget* widget, int dpi_x,
                 int dpi_y) {
  widget->setGeometry(ControlRect(c, dpi_x, dpi_y));
  if (!c.accessible_name.empty()) {
    const QString name = ToQString(c.accessible_name);
    widget->setAccessibleName(name);
    if (auto* list = std::get_if<ComboList*>(&object)) (*list)->SetAccessibleLabel(name);
    if (auto* box = std::get_if<MultiLineTextBox*>(&object)) {
      (*box)->verticalScrollBar()->setAccessibleName(name);
    }
  }
  if (!c.accessible_description.empty()) {
    widget->setAccessibleDescription(ToQString(c.accessible_description));
  }
  if (!c.visible || c.kind == ControlKind::kDataSource || c.tab_index < 0) {
    widget->setFocusPolicy(Qt::NoFocus);
  }
  if (!c.visible) widget->hide();
}

}  // namespace

struct QtPlatform::Control {
  ControlKind kind;
  ControlObject object;
};

struct QtPlatform::Window {
  QPointer<TopLevelWindow> widget;
  std::map<std::string, Control, std::less<>> controls;
  QWidget* first_focus = nullptr;
  bool shown_before = false;
};

QtPlatform::QtPlatform() : web_engine_(std::make_unique<WebEngine>()) {
  InstallUnseenControlsAccessibility();
}

QtPlatform::~QtPlatform() { TearDown(); }

void QtPlatform::TearDown() {
  for (auto& [name, window] : windows_) delete window->widget.data();
  windows_.clear();
  // Windows destroyed by the core are deleted later; do it now, while the web engine that
  // their views use still runs, so its processes end with the program.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  web_engine_->End();
}

int QtPlatform::Run() {
  if (!quit_requested_) {
    const int status = QApplication::exec();
    if (!quit_requested_) exit_status_ = status;
  }
  TearDown();
  return exit_status_;
}

QWidget* QtPlatform::WindowWidget(std::string_view window) const {
  Window* w = Find(window);
  return w ? w->widget.data() : nullptr;
}

frame::NumberFormat QtPlatform::Numbers() const {
  frame::NumberFormat format;
  format.decimal_separator = QLocale::system().decimalPoint().toStdString();
  return format;
}

QtPlatform::Window* QtPlatform::Find(std::string_view window) const {
  auto it = windows_.find(window);
  if (it == windows_.end() || it->second->widget.isNull()) return nullptr;
  return it->second.get();
}

QtPlatform::Control* QtPlatform::FindControl(std::string_view window,
                                             std::string_view control) const {
  Window* w = Find(window);
  if (w == nullptr) return nullptr;
  auto it = w->controls.find(control);
  return it == w->controls.end() ? nullptr : &it->second;
}

void QtPlatform::Report(const TopLevelWindow* window,
                        const std::function<void(frame::EventSink&)>& call) {
  if (sink_ == nullptr || quit_requested_) return;
  Window* w = Find(window->name());
  if (w == nullptr || w->widget.data() != window) return;  // destroyed since
  ReportToSink(call);
}

void QtPlatform::ReportToSink(const std::function<void(frame::EventSink&)>& call) {
  if (sink_ == nullptr || quit_requested_) return;
  try {
    call(*sink_);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvane: unexpected exception: %s\n", e.what());
    Quit(kEscapedExceptionStatus);
  } catch (...) {
    std::fprintf(stderr, "quorvane: unexpected exception\n");
    Quit(kEscapedExceptionStatus);
  }
}

void QtPlatform::EndOnTerminationSignals() {
  if (termination_signals_ != nullptr) return;
  termination_signals_ = std::make_unique<TerminationSignals>([this] {
    ReportToSink([](frame::EventSink& sink) { sink.EndRequested(); });
    // A box of the program's holds up the handler that opened it, and with it the end.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != nullptr && (box->objectName() == QLatin1String(kMessageBoxName) ||
                           box->objectName() == QLatin1String(kErrorReportName))) {
      box->done(QMessageBox::Ok);
    }
  });
}

bool QtPlatform::CreateWindow(const frame::WindowDesign& design) {
  if (windows_.count(design.name) != 0) return false;
  auto window = std::make_unique<Window>();
  const std::string window_name = design.name;
  // The close box, the system menu and Alt+F4 reach the program as one report.
  auto* top = new TopLevelWindow(window_name, [this, window_name](TopLevelWindow* self) {
    Report(self, [&](frame::EventSink& sink) { sink.Closed(window_name); });
  });
  window->widget = top;
  top->setObjectName(ToQString(window_name));
  top->setWindowTitle(ToQString(design.caption));
  top->setAttribute(Qt::WA_QuitOnClose, false);
  if (design.has_icon) top->setWindowIcon(ProgramIcon());

  const int dpi_x = top->logicalDpiX();
  const int dpi_y = top->logicalDpiY();
  top->resize(TwipsToPixels(design.restored_client_width, dpi_x),
              TwipsToPixels(design.restored_client_height, dpi_y));

  std::vector<std::pair<int, QWidget*>> tab_chain;
  std::vector<QWidget*> stacking;  // front to back
  for (const ControlDesign& c : design.controls) {
    if (window->controls.count(c.name) != 0) {
      delete top;
      return false;
    }
    ControlEvents events{
        [this, top](const std::function<void(frame::EventSink&)>& call) { Report(top, call); },
        window_name, c.name};
    std::optional<ControlObject> object = NewControl(c, top, events);
    if (!object) {
      delete top;
      return false;
    }
    if (QWidget* widget = AsWidget(*object)) {
      PlaceWidget(c, *object, widget, dpi_x, dpi_y);
      if (c.visible && c.kind != ControlKind::kDataSource && c.tab_index >= 0) {
        tab_chain.emplace_back(c.tab_index, widget);
      }
      stacking.push_back(widget);
    }
    AsObject(*object)->setObjectName(ToQString(c.name));
    window->controls.emplace(c.name, Control{c.kind, *object});
  }

  // The first listed lies above: raising from the back to the front leaves it on top.
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) (*it)->raise();

  std::stable_sort(tab_chain.begin(), tab_chain.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 1; i < tab_chain.size(); ++i) {
    QWidget::setTabOrder(tab_chain[i - 1].second, tab_chain[i].second);
  }
  if (!tab_chain.empty()) window->first_focus = tab_chain.front().second;

  windows_.emplace(window_name, std::move(window));
  return true;
}

bool QtPlatform::ShowWindow(std::string_view window) {
  Window* w = Find(window);
  if (w == nullptr) return false;
  TopLevelWindow* top = w->widget.data();
  if (!w->shown_before) {
    w->shown_before = true;
    if (w->first_focus != nullptr) w->first_focus->setFocus(Qt::OtherFocusReason);
    top->setWindowState(Qt::WindowMaximized);
    if (!web_engine_warm_up_scheduled_) {
      web_engine_warm_up_scheduled_ = true;
      new WarmUpWebEngineAfterFirstPaint(top);
    }
    top->show();
    if (w->first_focus != nullptr) w->first_focus->setFocus(Qt::OtherFocusReason);
  } else {
    // Shown again, the window comes back as the user left it; only a minimized one is
    // brought back, so that it can be in front.
    if (top->windowState() & Qt::WindowMinimized) {
      top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
    }
    top->show();
  }
  top->raise();
  top->activateWindow();
  return true;
}

bool QtPlatform::HideWindow(std::string_view window) {
  Window* w = Find(window);
  if (w == nullptr) return false;
  w->widget->hide();
  return true;
}

void QtPlatform::DestroyWindow(std::string_view window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  std::unique_ptr<Window> w = std::move(it->second);
  windows_.erase(it);
  if (w->widget.isNull()) return;
  for (auto& [name, control] : w->controls) {
    if (auto* timer = std::get_if<QTimer*>(&control.object)) (*timer)->stop();
  }
  w->widget->hide();
  // The window may be destroyed from inside one of its own events (its close request); the
  // widget goes when that event is over. Nothing of it reports in the meantime: Report finds
  // the window gone.
  w->widget->deleteLater();
}

bool QtPlatform::SetText(std::string_view window, std::string_view control, std::string_view text) {
  Control* c = FindControl(window, control);
  if (c == nullptr) return false;
  if (auto* list = std::get_if<ComboList*>(&c->object)) {
    (*list)->SetEditText(ToQString(text));
    return true;
  }
  if (c->kind != ControlKind::kTextBox) return false;
  if (auto* box = std::get_if<MultiLineTextBox*>(&c->object)) {
    (*box)->SetProgramText(ToQString(text));
  } else if (auto* line = std::get_if<QLineEdit*>(&c->object)) {
    (*line)->setText(ToQString(text));
    (*line)->setCursorPosition(0);
  }
  // An unseen text box holds no text.
  return true;
}

bool QtPlatform::SetListEntries(std::string_view window, std::string_view control,
                                const std::vector<std::string>& entries) {
  Control* c = FindControl(window, control);
  ComboList* const* list = c != nullptr ? std::get_if<ComboList*>(&c->object) : nullptr;
  if (list == nullptr) return false;
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(entries.size()));
  for (const std::string& e : entries) texts.push_back(ToQString(e));
  (*list)->SetEntries(texts);
  return true;
}

bool QtPlatform::SetTimerEnabled(std::string_view window, std::string_view control, bool enabled) {
  Control* c = FindControl(window, control);
  QTimer* const* timer = c != nullptr ? std::get_if<QTimer*>(&c->object) : nullptr;
  if (timer == nullptr) return false;
  if (!enabled) {
    (*timer)->stop();
  } else if (!(*timer)->isActive() && (*timer)->interval() > 0) {
    // An interval of 0 means a timer that never fires, not one that fires continuously.
    (*timer)->start();
  }
  return true;
}

bool QtPlatform::Navigate(std::string_view window, std::string_view control,
                          std::string_view address) {
  Control* c = FindControl(window, control);
  const WebView* view = c != nullptr ? std::get_if<WebView>(&c->object) : nullptr;
  if (view == nullptr) return false;
  NavigateWebView(view->widget, ToQString(address));
  return true;
}

namespace {

// OK only, no icon; OK, Enter, Esc and the close box all close it alike.
void RunModalBox(const QString& title, const QString& text, const char* object_name) {
  QMessageBox box;
  box.setObjectName(QString::fromLatin1(object_name));
  box.setWindowTitle(title);
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  box.setIcon(QMessageBox::NoIcon);
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace

bool QtPlatform::MessageBox(std::string_view text, std::string_view title) {
  RunModalBox(ToQString(title), ToQString(text), kMessageBoxName);
  return true;
}

void QtPlatform::ReportError(int number, std::string_view description) {
  // Also where a terminal or a session log keeps it, after the box is gone.
  std::fprintf(stderr, "quorvane: run-time error %d: %.*s\n", number,
               static_cast<int>(description.size()), description.data());
  RunModalBox(QStringLiteral("Quorvane"),
              QStringLiteral("Run-time error '%1':\n\n%2").arg(number).arg(ToQString(description)),
              kErrorReportName);
}

void QtPlatform::RunWaiting(const std::function<void()>& work) { RunWhileBusy(work); }

void QtPlatform::Quit(int exit_status) {
  quit_requested_ = true;
  exit_status_ = exit_status;
  QCoreApplication::exit(exit_status);
}

}  // namespace quorvane::qt
