// What each kind of web view keeps and what its pages may do: the views' profiles (their
// cookies, storage and cache) and their page settings, in one place. Part of the web module.
#pragma once

class QString;
class QWebEngineProfile;
class QWebEngineSettings;

namespace quorvane::qt {

// The values cross the module's boundary as ints (web_module.h).
enum class WebViewKind : int {
  // The chat view: cookies, local storage and the HTTP cache last between runs, in the
  // program's own folders (DataFolderForThisUser()/web and CacheFolderForThisUser()/web).
  kChat = 0,
  // The banner: off the record, nothing is written and nothing lasts past the run.
  kBanner = 1,
};

// The profile every view of `kind` shares, created on the first call (cheap to call early, to
// have the engine's storage ready before the first view). Owned here until
// ReleaseWebProfiles; never null.
QWebEngineProfile* WebProfile(WebViewKind kind);

// The folder where the profile of `kind` keeps what lasts between runs; empty for one that
// keeps nothing.
QString WebStorageFolder(WebViewKind kind);

// Deletes the profiles, which writes what the chat profile keeps to disk. REQUIRES: no page
// of theirs is left. A later WebProfile creates them anew.
void ReleaseWebProfiles();

// The settings of every page, of either kind.
void ApplyPageSettings(QWebEngineSettings& settings);

}  // namespace quorvane::qt
