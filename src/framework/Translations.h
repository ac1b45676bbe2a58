#pragma once
// The interface in the user's language: our own texts from the compiled
// translation, Qt's own dialogs from Qt's, the help pages from their
// translated copies. English is the source and needs none of them.

#include <QLocale>
#include <QString>

namespace skarvel {

// Installs the translations for `locale`, replacing any installed before.
// Returns whether the program's own was found (false for English).
bool InstallTranslations(const QLocale& locale);
// Back to the English source texts.
void RemoveTranslations();
// The language the interface speaks: "ja", or "en" for the source texts.
QString InterfaceLanguage();
// A help page ("qrc:/help/index.html") in the interface's language when it
// has one, else the page itself.
QString LocalizedHelpPage(const QString& url);

}  // namespace skarvel
