// A view in a real window on an X server: Japanese EUC-JP text with an escape
// sequence, a stray byte and a selection that starts inside a character.
// With SKARVEL_SCREENSHOT_DIR set it also saves textview.png there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include "framework/text/ByteTextView.h"

using namespace skarvel;

namespace {

ByteString Euc(const QString& text) { return *EncodeText(DisplayCodec::EucJp, text); }

bool HasColour(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

}  // namespace

TEST(TextViewScreenshot, ShowsDamagedBytesAndARestartedSelection) {
    ByteString text = Euc("件名: 文字化けの修復について\r\n");
    text += Euc("本文の一部が") + "\x1B$B" + Euc("壊れて") + "\x1B(B" + Euc("います。\r\n");
    text += Euc("ここに迷子のバイト ") + "\x8E" + Euc(" があります。\r\n");
    text += Euc("タブ\t区切り\tの列、制御文字") + ByteString("\x00", 1) + "\x7F" +
            Euc("も見えます。\r\n");
    const Offset selLine = static_cast<Offset>(text.size());
    text += Euc("選択は二バイト文字の途中から始まります。\r\n");
    text += Euc("ASCII text stays as it is.\r\n");

    ByteDocument doc;
    ASSERT_TRUE(doc.setBytes(text));
    ByteTextView view;
    view.setDocument(&doc);
    view.setCodec(DisplayCodec::EucJp);
    QFont font = view.font();
    font.setPointSize(12);
    view.setFont(font);
    view.resize(620, 210);
    view.setWindowTitle("Skarvel text view");
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    view.setFocus();
    QTest::qWait(200);
    // "選択は" is 6 bytes; start one byte into "二", end after "文字".
    const Offset start = selLine + 6 + 1;
    view.setSelection(start, start + 9, true);
    QTest::qWait(100);

    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(HasColour(shot, view.palette().color(QPalette::Active, QPalette::Highlight)));

    const QByteArray dir = qgetenv("SKARVEL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        ASSERT_TRUE(shot.save(QString::fromLocal8Bit(dir) + "/textview.png"));
    }
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
