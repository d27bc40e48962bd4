// The web module's rules on addresses and files, without the engine: what a local page may
// load and open, how a refused address is shown, and the engine's flags.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include "qt/engine_flags.h"
#include "qt/local_file_confinement.h"
#include "qt/shown_address.h"

namespace quorvane::qt {
namespace {

class LocalFileConfinementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const QDir root(dir_.path());
    ASSERT_TRUE(root.mkpath("top/sub"));
    ASSERT_TRUE(root.mkpath("top2"));
    for (const char* file :
         {"top/page.html", "top/style.css", "top/sub/logo.png", "outside.txt", "top2/other.css"}) {
      QFile f(root.filePath(file));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(root.filePath("outside.txt"), root.filePath("top/link-out")));
    ASSERT_TRUE(QFile::link(root.path(), root.filePath("top/sub/up")));
  }

  // A file: address under the temporary folder, as the engine would name it ("%2e" and ".."
  // kept as given).
  QUrl File(const QString& relative) const {
    return QUrl(QStringLiteral("file://") + dir_.path() + QLatin1Char('/') + relative);
  }

  QTemporaryDir dir_;
};

TEST_F(LocalFileConfinementTest, LocalPageLoadsItsOwnFolderOnly) {
  const QUrl page = File("top/page.html");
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
  EXPECT_FALSE(LocalFileConfinement::MayLoad(page, File("top/style.css")));
  EXPECT_FALSE(LocalFileConfinement::MayLoad(QUrl(), File("top/style.css")));
  EXPECT_TRUE(LocalFileConfinement::MayLoad(page, QUrl("https://cdn.example/x.css")));
  EXPECT_TRUE(LocalFileConfinement::MayLoad(page, QUrl("wss://chat.example/socket")));
}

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
  for (const auto& c : cases) EXPECT_EQ(ShownAddress(c.address, 1000), c.shown);
}

TEST(ShownAddressTest, LongAddressIsCutWithItsLength) {
  const QString address = "http://x/" + QString(3000000, QLatin1Char('a'));
  const QString shown = ShownAddress(address, 100);
  EXPECT_EQ(shown, address.left(100) + "... (3000009 characters in all)");
  // A character beyond U+FFFF is never cut in half.
  const QString emoji = QString(99, QLatin1Char('a')) + QString::fromUtf8("\U0001F600") + "b";
  EXPECT_EQ(ShownAddress(emoji, 100),
            QString(99, QLatin1Char('a')) + "... (102 characters in all)");
}

TEST(EngineFlagsTest, BlinkFeaturesJoinTheFlagsThere) {
  const QStringList features{"FileSystemAccess"};
  EXPECT_EQ(WithBlinkFeaturesDisabled("", features), "--disable-blink-features=FileSystemAccess");
  EXPECT_EQ(WithBlinkFeaturesDisabled("--proxy-server=http://127.0.0.1:1", features),
            "--proxy-server=http://127.0.0.1:1 --disable-blink-features=FileSystemAccess");
  EXPECT_EQ(WithBlinkFeaturesDisabled("--disable-blink-features=Foo  --x", features),
            "--disable-blink-features=Foo,FileSystemAccess --x");
  EXPECT_EQ(WithBlinkFeaturesDisabled("--disable-blink-features=FileSystemAccess", features),
            "--disable-blink-features=FileSystemAccess");
}

}  // namespace
}  // namespace quorvane::qt
