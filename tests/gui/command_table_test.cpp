// The command table against itself: a key a menu item shows is a key that
// issues that command.

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QString>
#include <set>
#include <utility>

#include "app/Commands.h"

namespace skarvel {
namespace {

// Cut shows Ctrl+X in its menu text while the accelerator table gives it only
// Shift+Del: the text and the keys were made that way, and both are kept.
const std::set<std::pair<int, QString>> kShownButNotBound = {{ID_EDIT_CUT, "Ctrl+X"}};

TEST(CommandTable, EveryKeyShownInAMenuIssuesThatCommand) {
    std::set<std::pair<int, QString>> bound;
    for (const Accelerator& a : Accelerators())
        bound.insert({a.id, QKeySequence(QString::fromLatin1(a.key)).toString()});

    int shown = 0;
    for (auto menu : {MainMenu(), DocumentMenu()}) {
        for (const MenuEntry& e : menu) {
            const Command* c = e.popup ? nullptr : FindCommand(e.id);
            if (!c || !c->text) continue;
            const QString text = QString::fromLatin1(c->text);
            const qsizetype tab = text.indexOf('\t');
            if (tab < 0) continue;
            const QString keys = QKeySequence(text.mid(tab + 1)).toString();
            ASSERT_FALSE(keys.isEmpty()) << c->text;
            ++shown;
            if (kShownButNotBound.contains({c->id, keys})) {
                EXPECT_FALSE(bound.contains({c->id, keys}))
                    << "no longer an exception: " << c->text;
                continue;
            }
            EXPECT_TRUE(bound.contains({c->id, keys})) << c->text;
        }
    }
    EXPECT_GT(shown, 0);  // the menus do show keys; a parse that finds none proves nothing
}

}  // namespace
}  // namespace skarvel

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
