// The web module's rules on addresses and files, without the engine: which addresses a view
// loads, what a local page may load and open, how a refused address is shown and said, and
// the engine's flags.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include "qt/address_rule.h"
#include "qt/engine_flags.h"
#include "qt/local_file_confinement.h"
#include "qt/local_page.h"
#include "qt/shown_address.h"

namespace quorvane::qt {
namespace {

// Every address the program may hand a view, by what the view does with it. The refused ones
// never reach the engine; the end-to-end test hands over those the engine's browser side would
// act on itself.
TEST(AddressRuleTest, OnlyWebPagesAreLoaded) {
  // As a QString it turns each "text" + remote in the table into a string concatenation; two plain
  // character arrays could not be joined with +.
  const QString remote = "http://remote.example";
  // Schemes are matched without regard to case: HTTP: is loaded, and JAVASCRIPT: is refused with
  // the lower-case javascript: in its reason. The last row puts kLongestAddress letters after a
  // prefix of 22 characters, so it is 22 over that length although its scheme is fine.
  const struct {
    QString address;
    const char* refused_because;  // empty: loaded
  } cases[] = {
      {"", ""},
      {"http://ads.example/a.html", ""},
      {"https://chat.example/room?a=1#b", ""},
      {"file:///home/user/ads/a.html", ""},
      {"HTTP://ads.example/upper.html", ""},
      {"about:blank", ""},
      {"javascript:fetch('file:///etc/passwd').then(r=>r.text()).then(t=>{location='" + remote +
           "/?v='+t})",
       "javascript: is not a scheme of web pages"},
      {"JAVASCRIPT:location='" + remote + "/?v=upper'", "javascript: is not a scheme"},
      // QUrl parses no scheme after spaces; the engine might trim them.
      {"  javascript:location='" + remote + "/?v=space'", "it is not a valid address"},
      {"data:text/html,<script>location='" + remote + "/?v=data'</script>",
       "data: is not a scheme"},
      {"chrome://crash", "chrome: is not a scheme"},
      {"chrome://inducebrowsercrashforrealz", "chrome: is not a scheme"},
      {"chrome://gpucrash", "chrome: is not a scheme"},
      {"chrome://kill", "chrome: is not a scheme"},
      {"chrome://hang", "chrome: is not a scheme"},
      {"chrome://version", "chrome: is not a scheme"},
      {"view-source:" + remote + "/view-source", "view-source: is not a scheme"},
      {"qrc:/quorvane/page.html", "qrc: is not a scheme"},
      {"about:version", "about: pages other than about:blank belong to the web engine"},
      {"blob:https://chat.example/1234", "blob: is not a scheme"},
      {"filesystem:https://chat.example/temporary/a", "filesystem: is not a scheme"},
      {"ftp://files.example/a", "ftp: is not a scheme"},
      {"ws://chat.example/socket", "ws: is not a scheme"},
      {"quorvane-unknown://page", "quorvane-unknown: is not a scheme"},
      {"http://[not-an-address", "it is not a valid address"},
      {"Lobby", "it names no scheme such as http:"},
      {"//ads.example/a.html", "it names no scheme"},
      {"https://chat.example/?" + QString(kLongestAddress, QLatin1Char('a')),
       "longer than the 2 MiB"},
  };
  for (const auto& c : cases) {
    QUrl url;
    // One call gives both answers: an empty reason means the address is accepted, and url then
    // holds the parsed address. For a refused address only the reason is checked here, so nothing
    // in this test fixes what url holds then.
    const QString reason = RefusalReason(c.address, &url);
    if (*c.refused_because == '\0') {
      EXPECT_EQ(reason, QString()) << c.address.left(100).toStdString();
      // The accepted address must come out just as QUrl parses it, with nothing rewritten on the
      // way. The messages print at most 100 characters, since the table also holds an address of
      // over 2 MiB.
      EXPECT_EQ(url, QUrl(c.address)) << c.address.left(100).toStdString();
    } else {
      // A substring is enough, so a row can name just the telling part of the reason, and the rest
      // of the wording may change without touching the table.
      EXPECT_TRUE(reason.contains(QLatin1String(c.refused_because)))
          << c.address.left(100).toStdString() << ": " << reason.toStdString();
    }
  }
}

// What a page does by itself: only to web pages (and the engine's blank and inline frames), a
// local page only among its own files, which LocalFileConfinement decides.
TEST(AddressRuleTest, PagesNavigateOnlyToWebPages) {
  const QUrl web("https://chat.example/room");
  const struct {
    QUrl from;
    QUrl to;
    bool main_frame;
    bool again;
    bool allowed;
    const char* what;
  } cases[] = {
      {web, QUrl("https://other.example/"), true, false, true, "a link to the web"},
      {web, QUrl("http://other.example/"), false, false, true, "a frame from the web"},
      {web, QUrl(), true, false, true, "the empty address"},
      {web, QUrl("about:blank"), true, false, true, "the blank page"},
      {web, QUrl("about:srcdoc"), false, false, true, "a frame's inline document"},
      {web, QUrl("about:srcdoc"), true, false, false, "an inline document as the page"},
      {web, QUrl("about:version"), false, false, false, "an engine page in a frame"},
      {web, QUrl("javascript:alert(1)"), true, false, false, "a script address"},
      {web, QUrl("data:text/html,x"), true, false, false, "a data address"},
      {web, QUrl("data:text/html,x"), true, true, false, "a data address, again"},
      {web, QUrl("chrome://crash"), false, false, false, "the engine's crash address"},
      {web, QUrl("view-source:https://chat.example/"), true, false, false, "view-source"},
      {web, QUrl("qrc:/quorvane/page.html"), true, false, false, "a resource"},
      {web, QUrl("quorvane-unknown://page"), true, false, false, "an unknown scheme"},
      {web, QUrl("file:///etc/passwd"), true, false, false, "a file from the web"},
      {web, QUrl("file:///etc/passwd"), true, true, true, "a file reloaded as it is"},
      {QUrl("file:///nowhere/page.html"), web, true, false, false, "the web from a file"},
      {QUrl("file:///nowhere/page.html"), web, true, true, true, "history back to the web"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageMayNavigate(c.from, c.to, c.main_frame, c.again), c.allowed) << c.what;
  }
}

// Builds a small real tree on disk, because the answers depend on which files exist and where
// links lead. The page's folder is top; outside.txt and top2 lie beside it, and two links inside
// top lead out of it. GoogleTest makes a new fixture object for each test, so no test sees
// another's files.
class LocalFileConfinementTest : public ::testing::Test {
 protected:
  // A failed ASSERT here ends the setup, and GoogleTest then skips the test body, so no rule is
  // judged against a half-built tree.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const QDir root(dir_.path());
    ASSERT_TRUE(root.mkpath("top/sub"));
    ASSERT_TRUE(root.mkpath("top2"));
    // The files stay empty, as only their existence and place count. Each name needs its folder
    // from the mkpath calls above, since opening a file for writing creates no folder.
    for (const char* file :
         {"top/page.html", "top/style.css", "top/sub/logo.png", "outside.txt", "top2/other.css"}) {
      QFile f(root.filePath(file));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // QFile::link takes the target first and the name of the new link second, so top/link-out
    // points to outside.txt.
    ASSERT_TRUE(QFile::link(root.filePath("outside.txt"), root.filePath("top/link-out")));
    // This link leads from inside top back to the root, so top/sub/up/outside.txt lies under top
    // by its text but is outside.txt on disk. A check of the address text alone would let it
    // through.
    ASSERT_TRUE(QFile::link(root.path(), root.filePath("top/sub/up")));
  }

  // A file: address under the temporary folder, as the engine would name it ("%2e" and ".."
  // kept as given).
  QUrl File(const QString& relative) const {
    return QUrl(QStringLiteral("file://") + dir_.path() + QLatin1Char('/') + relative);
  }

  // Its destructor removes the folder with all that SetUp put there, so a test needs no cleanup of
  // its own.
  QTemporaryDir dir_;
};

TEST_F(LocalFileConfinementTest, LocalPageLoadsItsOwnFolderOnly) {
  const QUrl page = File("top/page.html");
  // The near misses matter most. The path of top2/other.css begins with the text of top, so
  // comparing prefixes without the closing slash would accept it. The address on elsewhere.example
  // has the same path as the allowed style.css and differs only by its host. A missing file is
  // refused even though its address lies inside the folder.
  const struct {
    QUrl request;
    bool allowed;
    const char* what;
  } cases[] = {
      {File("top/style.css"), true, "a file beside the page"},
      {File("top/sub/logo.png"), true, "a file in a folder below"},
      {File("top/sub/"), true, "a folder below"},
      {File("top/"), true, "its own folder"},
      {File("outside.txt"), false, "a file in the folder above"},
      {File("top/../outside.txt"), false, "a file above, through .."},
      {File("top/%2e%2e/outside.txt"), false, "a file above, through an encoded .."},
      {File("top2/other.css"), false, "a folder whose name starts like the page's"},
      {File("top/link-out"), false, "a link in the folder to a file outside"},
      {File("top/sub/up/outside.txt"), false, "a link in the folder to the folder above"},
      {File("top/missing.css"), false, "a file that does not exist"},
      {QUrl("file://elsewhere.example" + dir_.path() + "/top/style.css"), false,
       "a file on another host"},
      {QUrl("http://127.0.0.1:8080/x"), false, "the network"},
      {QUrl("ws://127.0.0.1:8080/x"), false, "a WebSocket"},
      {QUrl("https://cdn.example/x.css"), false, "the web"},
      {QUrl("data:text/css,body{}"), true, "data the page holds"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocalFileConfinement::MayLoad(page, c.request), c.allowed) << c.what;
  }
}

TEST_F(LocalFileConfinementTest, WebPageLoadsNoFile) {
  const QUrl page("https://chat.example/room");
  // This is the same file that top/page.html may load, so the refusal comes from the page that
  // asks and not from the file. The next line shows that an empty page address earns no file
  // access either.
  EXPECT_FALSE(LocalFileConfinement::MayLoad(page, File("top/style.css")));
  EXPECT_FALSE(LocalFileConfinement::MayLoad(QUrl(), File("top/style.css")));
  EXPECT_TRUE(LocalFileConfinement::MayLoad(page, QUrl("https://cdn.example/x.css")));
  EXPECT_TRUE(LocalFileConfinement::MayLoad(page, QUrl("wss://chat.example/socket")));
}

// Opening follows the same folder limit as loading, and the border between files and the web is
// closed both ways: a file may not open a web address, and a web page may not open a file.
TEST_F(LocalFileConfinementTest, PagesOpenOnlyTheirOwnKind) {
  const QUrl page = File("top/page.html");
  EXPECT_TRUE(LocalFileConfinement::MayOpen(page, File("top/sub/")));
  EXPECT_TRUE(LocalFileConfinement::MayOpen(page, File("top/style.css")));
  EXPECT_FALSE(LocalFileConfinement::MayOpen(page, File("outside.txt")));
  EXPECT_FALSE(LocalFileConfinement::MayOpen(page, QUrl("https://chat.example/")));
  EXPECT_FALSE(LocalFileConfinement::MayOpen(QUrl("https://chat.example/"), page));
  EXPECT_TRUE(
      LocalFileConfinement::MayOpen(QUrl("https://chat.example/"), QUrl("http://other.example/")));
}

TEST(ShownAddressTest, BidirectionalAndInvisibleCharactersAreEscaped) {
  const struct {
    QString address;
    QString shown;
  } cases[] = {
      {"https://chat.example/room?a=1", "https://chat.example/room?a=1"},
      {QString::fromUtf8("javascript:\u202Elmth.nigol/moc.knab//:sptth"),
       "javascript:\\u202Elmth.nigol/moc.knab//:sptth"},
      {QString::fromUtf8("a\u202Ab\u202Bc\u202Cd\u202De"), "a\\u202Ab\\u202Bc\\u202Cd\\u202De"},
      {QString::fromUtf8("a\u2066b\u2067c\u2068d\u2069e"), "a\\u2066b\\u2067c\\u2068d\\u2069e"},
      {QString::fromUtf8("a\u200Eb\u200Fc\u061Cd"), "a\\u200Eb\\u200Fc\\u061Cd"},
      {QString::fromUtf8("zero\u200Bwidth\uFEFF"), "zero\\u200Bwidth\\uFEFF"},
      {QString::fromUtf8("tab\tnew\nline"), "tab\\u0009new\\u000Aline"},
      {QString::fromUtf8("caf\u00e9 \U0001F600 \u05D0"),
       QString::fromUtf8("caf\u00e9 \U0001F600 \u05D0")},
  };
  // The limit of 1000 is far above every row's length, so only the escaping is at work here and no
  // cut.
  for (const auto& c : cases) EXPECT_EQ(ShownAddress(c.address, 1000), c.shown);
}

TEST(ShownAddressTest, LongAddressIsCutWithItsLength) {
  const QString address = "http://x/" + QString(3000000, QLatin1Char('a'));
  const QString shown = ShownAddress(address, 100);
  EXPECT_EQ(shown, address.left(100) + "... (3000009 characters in all)");
  // A character beyond U+FFFF is never cut in half.
  const QString emoji = QString(99, QLatin1Char('a')) + QString::fromUtf8("\U0001F600") + "b";
  // The emoji takes two UTF-16 units, at positions 99 and 100, so a cut after 100 would keep only
  // its first half. The cut moves back to 99 instead. The total of 102 counts units too: 99
  // letters, 2 for the emoji and 1 for the b.
  EXPECT_EQ(ShownAddress(emoji, 100),
            QString(99, QLatin1Char('a')) + "... (102 characters in all)");
}

// The address said on stderr when a page stopped comes from the database as it is: no control
// character of it reaches the terminal (an escape sequence would rewrite what the terminal
// shows, a new line forge a line of its own), and it stays one bounded line.
TEST(LocalPageTest, OneLineKeepsTheTerminalsOwnLines) {
  // Each control character turns into one question mark, so "\r\t" gives two, and the C1 controls
  // 0x85 and 0x9B count as well. The first literal is split after \x07 because a hex escape takes
  // every hex digit that follows and would swallow the b.
  const struct {
    QString text;
    QString line;
  } cases[] = {
      {"https://chat.example/room", "https://chat.example/room"},
      {"a\x1b]0;owned\x07"
       "b\x1b[2Jc",
       "a?]0;owned?b?[2Jc"},
      {"one\nquorvane: forged\r\ttab", "one?quorvane: forged??tab"},
      {QString("a") + QChar(0x85) + "b" + QChar(0x9B) + "c", "a?b?c"},
      {QString(200, QLatin1Char('a')), QString(200, QLatin1Char('a'))},
      {QString(201, QLatin1Char('a')), QString(200, QLatin1Char('a')) + "..."},
  };
  // The bound is 200 characters before the dots: a text of exactly 200 comes back whole, and one
  // of 201 gives its first 200 and "...".
  for (const auto& c : cases) EXPECT_EQ(OneLine(c.text), c.line) << c.text.toStdString();
}

// The program's own page shows the address, its heading and its reason as text: markup in an
// address from the database runs nothing in it.
TEST(LocalPageTest, TextsAreShownNotRun) {
  // Each of the three texts carries markup of its own, so a single one left unescaped fails the
  // test. The address begins by closing a code element, which would let it break out if it were
  // placed inside one.
  const QString page =
      LocalPage("Not <b>loaded</b>", "javascript:</code><script>document.title='ran'</script>",
                "it <i>is</i> refused");
  // These searches cover the whole page, so the template itself must also stay without script, b
  // and i elements or the test fails.
  EXPECT_FALSE(page.contains("<script")) << page.toStdString();
  EXPECT_FALSE(page.contains("<b>")) << page.toStdString();
  EXPECT_FALSE(page.contains("<i>")) << page.toStdString();
  // The escaped text has to be present, otherwise a page that simply dropped the address would
  // pass the checks above.
  EXPECT_TRUE(page.contains("javascript:&lt;/code&gt;&lt;script&gt;")) << page.toStdString();
  EXPECT_TRUE(page.contains("<title>Not &lt;b&gt;loaded&lt;/b&gt;</title>"));
}

TEST(EngineFlagsTest, BlinkFeaturesJoinTheFlagsThere) {
  const QStringList features{"FileSystemAccess"};
  // With no flags before it the new one stands alone, without a leading space.
  EXPECT_EQ(WithBlinkFeaturesDisabled("", features), "--disable-blink-features=FileSystemAccess");
  EXPECT_EQ(WithBlinkFeaturesDisabled("--proxy-server=http://127.0.0.1:1", features),
            "--proxy-server=http://127.0.0.1:1 --disable-blink-features=FileSystemAccess");
  // The feature joins the list already there, after a comma, rather than adding a second switch of
  // the same name. The two spaces between the flags come out as one.
  EXPECT_EQ(WithBlinkFeaturesDisabled("--disable-blink-features=Foo  --x", features),
            "--disable-blink-features=Foo,FileSystemAccess --x");
  // A feature already listed is not added twice, so applying the function to its own result
  // changes nothing here.
  EXPECT_EQ(WithBlinkFeaturesDisabled("--disable-blink-features=FileSystemAccess", features),
            "--disable-blink-features=FileSystemAccess");
}

}  // namespace
}  // namespace quorvane::qt
