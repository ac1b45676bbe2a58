#pragma once
// The list of recently used documents, most recent first.

#include <QString>
#include <QStringList>

namespace skarvel {

class Profile;

class RecentFileList {
public:
    RecentFileList(QString section, QString keyFormat, int size)
        : m_section(std::move(section)), m_keyFormat(std::move(keyFormat)), m_nSize(size) {}

    int GetSize() const { return m_nSize; }
    // Entries present, without the empty tail.
    QStringList Entries() const { return m_entries; }
    QString operator[](int i) const { return i < m_entries.size() ? m_entries[i] : QString(); }

    // Puts path (made absolute) at the top; an existing entry for it moves up.
    void Add(const QString& path);
    void Remove(int index);

    // Menu text of entry i: "&<i+1> path"; a file in currentDir is shown by
    // its name alone. Ampersands of the path are doubled so they stay visible.
    QString GetDisplayName(int index, const QString& currentDir) const;

    // Reads all keys; a missing key is an empty entry.
    void ReadList(const Profile& profile);
    // Writes from 1 upward, stopping at the first empty entry.
    void WriteList(Profile& profile) const;

private:
    QString Key(int index) const { return m_keyFormat.arg(index + 1); }

    QString m_section;
    QString m_keyFormat;  // "File%1"
    int m_nSize;
    QStringList m_entries;
};

}  // namespace skarvel
