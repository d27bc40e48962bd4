// What confines every page of the web views beyond the engine's settings (web_profiles.cc):
// a local page reaches the files of its own folder and nothing else, no file-system picker
// exists, an HTTP login is never answered, and the banner never writes the clipboard. Part of
// the web module.
#pragma once

class QWebEnginePage;
class QWebEngineProfile;

namespace quorvane::qt {

enum class WebViewKind : int;

// Turns off, for every page, the engine's features no page of the program may have: the
// file-system pickers (showOpenFilePicker, showSaveFilePicker, showDirectoryPicker), whose
// Save dialog creates or empties the file chosen before any check. REQUIRES: the engine has
// not started (no profile exists yet); later it changes nothing.
void DisableEngineFeatures();

// Every request a page of `profile` makes, but its main frame's own address, goes out only
// as LocalFileConfinement::MayLoad allows: from a local page to the files of its folder
// alone (nothing on the network, WebSockets included), from a web page to no file.
void ConfineRequests(QWebEngineProfile* profile);

// On `page`, a view of `kind`: local pages and their frames lose the ways to the network that
// go around the requests (WebRTC, WebTransport, and the workers that could use them); HTTP
// and proxy logins are cancelled at once (nobody to ask, and answering with nothing makes
// the engine ask again and again); in the banner, page script cannot write the clipboard.
void ConfinePage(QWebEnginePage* page, WebViewKind kind);

}  // namespace quorvane::qt
