// The chat view zooms as a browser tab does: Ctrl+Plus (and Ctrl+=), Ctrl+Minus, Ctrl+0 and
// Ctrl+wheel, in Chromium's steps, one zoom for every room, kept between runs in a small file
// of the chat view's storage folder. The banner does not zoom. Part of the web module, but for
// the steps, which need nothing but this header.
#pragma once

#include <array>

class QString;
class QWebEngineView;

namespace quorvane::qt {

// Chromium's zoom steps, in percent (33 and 67 stand for a third and two thirds).
inline constexpr std::array<int, 17> kZoomSteps = {25,  33,  50,  67,  75,  80,  90,  100, 110,
                                                   125, 150, 175, 200, 250, 300, 400, 500};
inline constexpr int kDefaultZoomPercent = 100;

// The step after `percent` in `direction` (> 0: in, < 0: out, 0: the default); at either end
// the end itself. A percent that is no step goes to the nearest step in that direction.
constexpr int NextZoomPercent(int percent, int direction) {
  if (direction == 0) return kDefaultZoomPercent;
  if (direction > 0) {
    for (int step : kZoomSteps) {
      if (step > percent) return step;
    }
    return kZoomSteps.back();
  }
  for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it) {
    if (*it < percent) return *it;
  }
  return kZoomSteps.front();
}

// Whether `percent` is one of the steps.
constexpr bool IsZoomStep(int percent) {
  for (int step : kZoomSteps) {
    if (step == percent) return true;
  }
  return false;
}

// The page's zoom factor for a step.
double ZoomFactor(int percent);

// The zoom kept in `folder` (its file "zoom"), or the default when there is none or it holds
// no step.
int ReadZoomPercent(const QString& folder);
// Keeps `percent` in `folder`, replacing the file whole (never half written); false when it
// could not.
bool WriteZoomPercent(const QString& folder, int percent);

// Makes `view` zoom as a browser tab, from the zoom kept in `folder`, and keeps every change
// there; with an empty folder the zoom lasts for the run only.
void ZoomAsATab(QWebEngineView* view, const QString& folder);

// Makes Ctrl+wheel (the engine's own zoom) and the zoom keys do nothing in `view`.
void NeverZoom(QWebEngineView* view);

}  // namespace quorvane::qt
