#pragma once
// Drives the real application offscreen: a private profile, and a prompter
// that records every message and answers from a script instead of waiting.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrinter>
#include <QTemporaryDir>
#include <deque>
#include <memory>

#include "app/CMainFrame.h"
#include "app/CZubApp.h"
#include "doc/CZubDoc.h"
#include "framework/Prompt.h"
#include "view/CZubView.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace skarvel::test {

struct Shown {
    QString caption;
    QString text;
};

class ScriptedPrompter : public Prompter {
public:
    std::vector<Shown> messages;
    std::deque<MsgResult> answers;       // for message boxes; Ok / Cancel when empty
    std::deque<QString> saveNames;       // for the Save As dialog; cancelled when empty
    std::deque<QString> openNames;       // for the Open dialog
    std::vector<QString> proposedNames;  // what Save As offered
    QString pdfOutput;                   // the print dialog prints here; cancelled when empty

    MsgResult MessageBox(QWidget*, const QString& caption, const QString& text, MsgButtons buttons,
                         MsgIcon) override {
        messages.push_back({caption, text});
        if (!answers.empty()) {
            const MsgResult r = answers.front();
            answers.pop_front();
            return r;
        }
        return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
    }
    QString GetOpenFileName(QWidget*, const QString&, const QString&) override {
        if (openNames.empty()) return {};
        QString n = openNames.front();
        openNames.pop_front();
        return n;
    }
    bool ChoosePrinter(QWidget*, QPrinter& printer) override {
        if (pdfOutput.isEmpty()) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfOutput);
        return true;
    }
    QString GetSaveFileName(QWidget*, const QString&, const QString& proposed,
                            const QString&) override {
        proposedNames.push_back(proposed);
        if (saveNames.empty()) return {};
        QString n = saveNames.front();
        saveNames.pop_front();
        return n;
    }
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetPrompter(&prompter);
    }
    void TearDown() override {
        if (app && app->MainFrame()) {
            // Leave without questions: nothing of a test needs saving.
            for (Document* d : app->Docs().Documents()) d->SetModifiedFlag(false);
            app->MainFrame()->close();
        }
        app.reset();
        QApplication::processEvents();
        SetPrompter(nullptr);
    }

    QString ProfilePath() const { return dir.filePath(QStringLiteral("skarvel.ini")); }

    void Start(const QString& commandLine = {}) {
        app = std::make_unique<CZubApp>(CZubApp::Options{ProfilePath(), true});
        ASSERT_TRUE(app->InitInstance(commandLine));
        QApplication::processEvents();
    }

    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    static QByteArray ReadFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    CMainFrame* Frame() const { return app->MainFrame(); }
    QList<QMdiSubWindow*> Windows() const { return Frame()->MdiArea()->subWindowList(); }
    QStringList MenuTitles() const {
        QStringList out;
        for (QAction* a : Frame()->menuBar()->actions()) out << a->text();
        return out;
    }
    CZubDoc* ActiveDoc() const { return Frame()->ActiveDocument(); }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<CZubApp> app;
};

}  // namespace skarvel::test

// Every GUI test binary runs gtest inside one QApplication.
#define SKARVEL_GUI_TEST_MAIN()                 \
    int main(int argc, char** argv) {           \
        QApplication qapp(argc, argv);          \
        ::testing::InitGoogleTest(&argc, argv); \
        return RUN_ALL_TESTS();                 \
    }
