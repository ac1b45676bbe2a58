// The interface in the user's language. ctest runs this under a Japanese
// locale (LANG=ja_JP.UTF-8) and again under LANG=C: the editor started with
// the system's locale speaks Japanese in the one and the English source
// texts in the other.

#include <QLabel>
#include <QTextBrowser>

#include "ShellFixture.h"
#include "framework/HelpWindow.h"
#include "framework/Translations.h"

namespace skarvel::test {
namespace {

bool SystemIsJapanese() { return QLocale::system().language() == QLocale::Japanese; }

class TranslationTest : public ShellTest {
protected:
    void StartIn(const QLocale& locale) {
        app = std::make_unique<CZubApp>(CZubApp::Options{ProfilePath(), true, locale});
        ASSERT_TRUE(app->InitInstance({}));
        QApplication::processEvents();
    }
    QStringList Items(const QString& menu) const {
        QStringList out;
        for (QAction* a : Frame()->menuBar()->actions())
            if (a->text() == menu)
                for (QAction* item : a->menu()->actions())
                    if (!item->isSeparator() && item->isVisible()) out << item->text();
        return out;
    }
};

const QStringList kJapaneseMenus = {"ファイル(&F)", "編集(&E)",       "オプション(&O)",
                                    "修復(&R)",     "ウィンドウ(&W)", "ヘルプ(&H)"};
const QStringList kEnglishMenus = {"&File", "&Edit", "&Options", "&Repair", "&Window", "&Help"};

// Started as a user starts it: the system's locale chooses the language.
TEST_F(TranslationTest, FollowsTheSystemLocale) {
    Start();
    if (SystemIsJapanese()) {
        EXPECT_EQ(MenuTitles(), kJapaneseMenus);
        EXPECT_EQ(Items(kJapaneseMenus[0]).mid(0, 3),
                  (QStringList{"新規作成(&N)\tCtrl+N", "開く(&O)...\tCtrl+O", "閉じる(&C)"}));
        EXPECT_EQ(Frame()->MessagePane()->text(), "ヘルプを表示するには F1 キーを押してください");
    } else {
        EXPECT_EQ(MenuTitles(), kEnglishMenus);
        EXPECT_EQ(Items(kEnglishMenus[0]).mid(0, 3),
                  (QStringList{"&New\tCtrl+N", "&Open...\tCtrl+O", "&Close"}));
        EXPECT_EQ(Frame()->MessagePane()->text(), "For Help, press F1");
    }
}

// Under Japanese every text of the command table has its translation, which
// keeps the item's mnemonic and the keys shown after the tab; under English
// the texts are the table's own, exactly.
TEST_F(TranslationTest, EveryCommandTextTranslatedKeepingKeysAndMnemonics) {
    // Names that read the same in Japanese.
    const QStringList same = {"&Latin-1", "&Shift_JIS", "&EUC-JP", "&ISO-2022-JP", "&UTF-8",
                              "EUC-&KR",  "&GB2312",    "&Big5",   "K&OI8-R",      "&Windows-1252",
                              "&JIS",     "&S-JIS...",  "&EUC...", "ROT13"};
    for (const QLocale& locale : {QLocale(QLocale::Japanese, QLocale::Japan), QLocale::c()}) {
        StartIn(locale);
        const bool ja = locale.language() == QLocale::Japanese;
        for (const Command& c : CommandTable()) {
            QAction* a = Frame()->Action(c.id);
            ASSERT_NE(a, nullptr);
            const QString prompt = QString::fromLatin1(c.prompt);
            if (ja)
                EXPECT_NE(a->statusTip(), prompt) << c.prompt;
            else
                EXPECT_EQ(a->statusTip(), prompt);
            if (!c.text || c.id == ID_FILE_MRU_FILE1) continue;
            const QString text = QString::fromLatin1(c.text);
            if (!ja || same.contains(text)) {
                EXPECT_EQ(a->text(), text);
                continue;
            }
            EXPECT_NE(a->text(), text);
            EXPECT_EQ(a->text().section(u'\t', 1), text.section(u'\t', 1)) << c.text;
            const qsizetype amp = text.indexOf(u'&');
            ASSERT_GE(amp, 0) << c.text;
            EXPECT_TRUE(a->text().contains(QStringLiteral("(&%1)").arg(text.at(amp + 1).toUpper())))
                << a->text().toStdString();
        }
        EXPECT_EQ(MenuTitles(), ja ? kJapaneseMenus : kEnglishMenus);
        // The help opens in the same language.
        HelpWindow* help = HelpWindow::Show(HelpWindow::kContents);
        const QString page = help->Browser()->source().toString();
        EXPECT_EQ(page.endsWith(QLatin1String("/help/ja/index.html")), ja) << page.toStdString();
        EXPECT_EQ(help->Browser()->toPlainText().contains(QString::fromUtf8("目次")), ja);
        help->close();
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace skarvel::test

SKARVEL_GUI_TEST_MAIN()
