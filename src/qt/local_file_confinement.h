// What a local (file:) page may reach: the files of its own folder and of the folders below
// it, and nothing else, neither other files nor the network. Pure rules on addresses and the
// file system, for the web module's request interceptor and its navigation check.
#pragma once

class QString;
class QUrl;

namespace quorvane::qt {

class LocalFileConfinement {
 public:
  // Whether a page whose main frame shows `page` may have `request` loaded for it: a file of
  // its folder (a style sheet, an image, a font, a script, a frame, a fetch). A local page
  // reaches nothing but such files; a page from the web reaches no file at all.
  static bool MayLoad(const QUrl& page, const QUrl& request);

  // Whether a page showing `from` may take itself or one of its frames to `to` (a link, a
  // form, a script): from a local page only to a file of its folder, from the web only to the
  // web. The program's own addresses are not asked about.
  static bool MayOpen(const QUrl& from, const QUrl& to);

  // The folder whose files a local page may reach, symbolic links resolved; empty when
  // `page` is no local file or its folder does not exist.
  static QString FolderOf(const QUrl& page);

  // Whether the file: address `request` names, symbolic links resolved, an existing file or
  // folder in `folder` (as FolderOf gives it) or below it.
  static bool Inside(const QString& folder, const QUrl& request);
};

}  // namespace quorvane::qt
