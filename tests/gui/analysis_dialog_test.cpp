// The analysis command through the real main window: the modal dialog shows
// the engine's report line by line, and the text, the selection and the
// document's modified flag are as they were.

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "ShellFixture.h"
#include "repair/CAnalysisDlg.h"

using namespace skarvel;

namespace {

// Runs the analysis command on the real main window and checks both the dialog and the state it
// leaves behind. Each case loads bytes and a selection into the active view and clears the
// modified flag. RunAnalysis then posts a zero-delay timer that reads the modal dialog's caption,
// report bytes and text field and presses OK, so that Execute can return. The report must match
// byte for byte, and the field must show it with LF line breaks, read-only and wrapped. Text,
// selection and modified flag must come back unchanged, and a second test checks that the command
// is enabled only once the document has text.
struct Seen {
    QString caption;
    ByteString report;
    QString field;
    bool readOnly = false;
    bool wraps = false;
};

class AnalysisTest : public test::ShellTest {
protected:
    // Gives the command as the menu would and reads the dialog it shows.
    Seen RunAnalysis() {
        Seen seen;
        // Execute blocks in the dialog's modal loop, so this zero-delay timer fires inside that
        // loop; if no CAnalysisDlg is active, the fields stay empty and the expectations fail.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CAnalysisDlg*>(QApplication::activeModalWidget());
            if (!dlg) return;
            seen.caption = dlg->windowTitle();
            seen.report = dlg->Report();
            seen.field = dlg->ReportField()->toPlainText();
            seen.readOnly = dlg->ReportField()->isReadOnly();
            seen.wraps = dlg->ReportField()->lineWrapMode() != QPlainTextEdit::NoWrap;
            dlg->OkButton()->click();
        });
        Frame()->Execute(ID_ANALYSIS);
        return seen;
    }
};

TEST_F(AnalysisTest, ReportsOnTheDocumentOrTheSelectionAndChangesNothing) {
    struct Case {
        const char* name;
        ByteString text;
        Selection sel;
        const char* report;
    };
    // In the selection case, {1, 21} covers 21 - 1 = 20 bytes, which leaves out both ESC bytes and
    // gives "number of characters: 20".
    const Case cases[] = {
        {"plain document",
         "Hello",
         {2, 2},
         "Analysis report on document:\r\n \r\nnumber of characters: 5\r\n \r\n"
         "High bit may have been stripped.\r\n \r\n"},
        // The ESC outside the selection is not counted: damaged JIS is reported.
        {"selection",
         "\x1B"
         "ab$Bcd=3Defghijklmnopq"
         "\x1B",
         {1, 21},
         "Analysis report on selection:\r\n \r\nnumber of characters: 20\r\n \r\n"
         "High bit may have been stripped.\r\n \r\n"
         "Damaged JIS found.\r\nCan be repaired using Repair - JIS\r\n \r\n"
         "Some characters have been converted to hex.\r\n"
         "Can be repaired using Repair - Hex to char\r\n \r\n"},
        {"high bit and escape",
         "\xA4\xA2\x1B$B",
         {0, 0},
         "Analysis report on document:\r\n \r\nnumber of characters: 5\r\n \r\n"
         "High bit found.\r\nEscape character found.\r\n \r\n"},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZubView* v = Frame()->ActiveView();
        ASSERT_TRUE(v->document()->setBytes(c.text));
        v->setSelection(c.sel.start, c.sel.end);
        // Cleared here so the check at the end shows that the analysis itself did not set the
        // flag.
        ActiveDoc()->SetModifiedFlag(false);

        const Seen seen = RunAnalysis();
        EXPECT_EQ(seen.caption, QStringLiteral("Analysis"));
        EXPECT_EQ(seen.report, ByteString(c.report));
        QString lines = QString::fromLatin1(c.report);
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(seen.field, lines);
        EXPECT_TRUE(seen.readOnly);
        EXPECT_TRUE(seen.wraps);

        EXPECT_EQ(v->document()->bytes(), c.text);
        EXPECT_EQ(v->selection(), c.sel);
        EXPECT_FALSE(ActiveDoc()->IsModified());
    }
}

TEST_F(AnalysisTest, CommandNeedsText) {
    Start();
    // The enabled state is refreshed only by this call, so it must run before each check.
    Frame()->UpdateCommandUI();
    EXPECT_FALSE(Frame()->Action(ID_ANALYSIS)->isEnabled());
    ASSERT_TRUE(Frame()->ActiveView()->document()->setBytes("x"));
    Frame()->UpdateCommandUI();
    EXPECT_TRUE(Frame()->Action(ID_ANALYSIS)->isEnabled());
}

}  // namespace

SKARVEL_GUI_TEST_MAIN()
