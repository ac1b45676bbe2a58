/*
 * Holds the recent paths in m_entries, most recent first and never more than m_nSize, and moves
 * them to and from one Profile section under keys built from m_keyFormat. Add makes each path
 * absolute, and ReadList drops repeated values, so a path is listed once.
 */
#include "framework/RecentFileList.h"

#include <QDir>
#include <algorithm>

#include "framework/FilePath.h"
#include "framework/Profile.h"

namespace skarvel {

void RecentFileList::Add(const QString& path) {
    if (path.isEmpty()) return;
    const QString full = AbsolutePath(path);
    // Removing before prepending moves a path already listed to the top instead of listing it
    // twice; with m_nSize 4 and four entries, a fifth new path pushes out the oldest.
    m_entries.removeAll(full);
    m_entries.prepend(full);
    while (m_entries.size() > m_nSize) m_entries.removeLast();
}

void RecentFileList::Remove(int index) {
    if (index >= 0 && index < m_entries.size()) m_entries.removeAt(index);
}

QString RecentFileList::GetDisplayName(int index, const QString& currentDir) const {
    if (index < 0 || index >= m_entries.size()) return {};
    const QString& path = m_entries[index];
    // Entries are absolute already: the folder and the name are plain text.
    const qsizetype slash = path.lastIndexOf(u'/');
    QString shown = path;
    // For "/home/a/x.txt" and currentDir "/home/a", slash is 7, left(7) matches and "x.txt" is
    // shown; the max with 1 keeps "/" as the folder of "/x.txt".
    if (!currentDir.isEmpty() && slash >= 0 &&
        QDir::cleanPath(path.left(std::max<qsizetype>(slash, 1))) == QDir::cleanPath(currentDir))
        shown = path.mid(slash + 1);
    shown = ShownPath(shown).replace(u'&', QStringLiteral("&&"));
    // Entry 0 becomes "&1 x.txt", so the digit is the menu mnemonic.
    return u'&' + QString::number(index + 1) + u' ' + shown;
}

void RecentFileList::ReadList(const Profile& profile) {
    m_entries.clear();
    for (int i = 0; i < m_nSize; ++i) {
        const QString v = profile.GetString(m_section, Key(i));
        // Keep only the first occurrence of a path; a hand-edited profile may
        // repeat one.
        if (!v.isEmpty() && !m_entries.contains(v)) m_entries.append(v);
    }
}

void RecentFileList::WriteList(Profile& profile) const {
    // At most m_nSize keys are written, from Key(0), which is "File1" for the format "File%1".
    for (int i = 0; i < m_entries.size() && i < m_nSize; ++i) {
        if (m_entries[i].isEmpty()) break;
        profile.WriteString(m_section, Key(i), m_entries[i]);
    }
}

}  // namespace skarvel
