#pragma once
// Keys and clicks through the X server (xdotool), as a user's arrive: with
// real window activation and focus changes, which synthetic events lack.
// For the tests that run under tests/run_xvfb.sh.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <functional>

#include "base/EditBuffer.h"

namespace skarvel::test {

// "30 21 41" -> the three bytes.
inline ByteString Hex(const char* text) {
    ByteString out;
    for (const QString& part : QString::fromLatin1(text).split(' ', Qt::SkipEmptyParts))
        out.push_back(static_cast<char>(part.toInt(nullptr, 16)));
    return out;
}

inline bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

inline void Xdo(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
        << args.join(' ').toStdString();
}

// A real mouse click through the X server.
inline void ClickAt(QPoint g) {
    Xdo({"mousemove", QString::number(g.x()), QString::number(g.y()), "click", "1"});
}

inline void Click(QWidget* w) { ClickAt(w->mapToGlobal(w->rect().center())); }

inline void Key(const char* key) { Xdo({"key", "--clearmodifiers", QString::fromLatin1(key)}); }

}  // namespace skarvel::test
