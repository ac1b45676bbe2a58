/*
 * Owns the installed QTranslator objects in g_translators and records the interface language in
 * g_language. InstallTranslations always starts from RemoveTranslations, so a locale without the
 * program's translation leaves English with no translators, Qt's included.
 */
#include "framework/Translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>
#include <QUrl>
#include <memory>
#include <vector>

namespace skarvel {

namespace {
// Each translator is removed from the application before it is destroyed.
std::vector<std::unique_ptr<QTranslator>> g_translators;
QString g_language = QStringLiteral("en");
}  // namespace

bool InstallTranslations(const QLocale& locale) {
    RemoveTranslations();
    auto own = std::make_unique<QTranslator>();
    // Loads ":/i18n/skarvel_<language>" for the locale's UI languages; when none exists nothing is
    // installed and false is returned.
    if (!own->load(locale, QStringLiteral("skarvel"), QStringLiteral("_"),
                   QStringLiteral(":/i18n")))
        return false;
    // "pt_BR" becomes "pt".
    g_language = own->language().section(u'_', 0, 0);
    QCoreApplication::installTranslator(own.get());
    g_translators.push_back(std::move(own));
    // Qt's own dialogs (file, print, message box buttons) where the system
    // has their translation; without it they stay English.
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        g_translators.push_back(std::move(qt));
    }
    return true;
}

void RemoveTranslations() {
    for (const auto& t : g_translators) QCoreApplication::removeTranslator(t.get());
    g_translators.clear();
    g_language = QStringLiteral("en");
}

QString InterfaceLanguage() { return g_language; }

QString LocalizedHelpPage(const QString& url) {
    const QString prefix = QStringLiteral("qrc:/help/");
    // With "ja", "qrc:/help/index.html" becomes "qrc:/help/ja/index.html" if
    // ":/help/ja/index.html" exists; other URLs pass through.
    if (g_language == QLatin1String("en") || !url.startsWith(prefix)) return url;
    const QString page = url.mid(prefix.size());
    const QString translated = QStringLiteral(":/help/%1/%2").arg(g_language, page);
    return QFile::exists(translated) ? QLatin1String("qrc") + translated : url;
}

}  // namespace skarvel
