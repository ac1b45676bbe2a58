#pragma once
// The program's private profile: a small INI file of sections and keys.
// Reading never fails: a missing, unreadable or malformed file reads as empty
// (or as much of it as makes sense). Writing replaces the file atomically, and
// keeps every line the program does not own.

#include <QString>
#include <QStringList>

namespace skarvel {

class Profile {
public:
    Profile() = default;
    explicit Profile(QString path) : m_path(std::move(path)) {}

    // $XDG_CONFIG_HOME/<exeName>.ini, else ~/.config/<exeName>.ini.
    static QString DefaultPath(const QString& exeName);

    const QString& Path() const { return m_path; }
    void Load();
    // Returns false when the file could not be written; the old file is then
    // left as it was.
    bool Save() const;

    // Parses text in the INI format (exposed for tests and fuzzing).
    void Parse(const QByteArray& text);
    QByteArray Serialize() const;

    QString GetString(const QString& section, const QString& key, const QString& def = {}) const;
    int GetInt(const QString& section, const QString& key, int def) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInt(const QString& section, const QString& key, int value);

private:
    struct Section {
        QString name;
        QStringList lines;  // raw lines, key=value or anything else kept as it was
    };
    Section* FindSection(const QString& name);
    const Section* FindSection(const QString& name) const;

    QString m_path;
    QStringList m_preamble;  // lines before the first section
    QList<Section> m_sections;
};

}  // namespace skarvel
