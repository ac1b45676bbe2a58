#include "framework/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "framework/FilePath.h"

namespace skarvel {

namespace {

// Keys and section names compare without regard to case, as INI files do.
bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// "key=value" -> key; anything else is not a key line.
bool SplitKeyLine(const QString& line, QString* key, QString* value) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0) return false;
    const QString k = line.left(eq).trimmed();
    if (k.isEmpty() || k.startsWith(u';') || k.startsWith(u'#')) return false;
    *key = k;
    *value = line.mid(eq + 1).trimmed();
    return true;
}

// A profile is tiny; anything much larger is not ours and is not read.
constexpr qint64 kMaxProfileSize = 1 << 20;

}  // namespace

QString Profile::DefaultPath(const QString& exeName) {
    QString dir = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // Relative values are invalid by the base-directory rules and are ignored.
    if (dir.isEmpty() || QDir::isRelativePath(dir))
        dir = QDir::homePath() + QStringLiteral("/.config");
    return dir + u'/' + exeName + QStringLiteral(".ini");
}

void Profile::Load() {
    m_preamble.clear();
    m_sections.clear();
    QFile f(m_path);
    QFileInfo info(m_path);
    // Only regular files: a FIFO or device named like the profile must not hang start-up.
    if (!info.isFile() || info.size() > kMaxProfileSize) return;
    if (!f.open(QIODevice::ReadOnly)) return;
    Parse(f.read(kMaxProfileSize));
}

void Profile::Parse(const QByteArray& text) {
    m_preamble.clear();
    m_sections.clear();
    // File names in the profile are bytes, UTF-8 or not: read them losslessly.
    const QString all = PathFromNative(text);
    QStringList* target = &m_preamble;
    for (QString line : all.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        const QString t = line.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']') && t.size() >= 2) {
            const QString name = t.mid(1, t.size() - 2).trimmed();
            Section* existing = FindSection(name);
            if (!existing) {
                m_sections.append(Section{name, {}});
                existing = &m_sections.last();
            }
            target = &existing->lines;
            continue;
        }
        target->append(line);
    }
    // split() leaves one empty string after a final newline; do not grow the file.
    QStringList& last = m_sections.isEmpty() ? m_preamble : m_sections.last().lines;
    while (!last.isEmpty() && last.last().trimmed().isEmpty()) last.removeLast();
}

QByteArray Profile::Serialize() const {
    QString out;
    for (const QString& l : m_preamble) out += l + u'\n';
    for (const Section& s : m_sections) {
        out += u'[' + s.name + QStringLiteral("]\n");
        for (const QString& l : s.lines) out += l + u'\n';
    }
    return NativePath(out);
}

bool Profile::Save() const {
    if (m_path.isEmpty()) return false;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray data = Serialize();
    if (f.write(data) != data.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

Profile::Section* Profile::FindSection(const QString& name) {
    for (Section& s : m_sections)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

const Profile::Section* Profile::FindSection(const QString& name) const {
    for (const Section& s : m_sections)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

QString Profile::GetString(const QString& section, const QString& key, const QString& def) const {
    const Section* s = FindSection(section);
    if (!s) return def;
    QString k, v;
    for (const QString& line : s->lines)
        if (SplitKeyLine(line, &k, &v) && SameName(k, key)) return v;
    return def;
}

int Profile::GetInt(const QString& section, const QString& key, int def) const {
    bool ok = false;
    const int v = GetString(section, key).toInt(&ok);
    return ok ? v : def;
}

void Profile::WriteString(const QString& section, const QString& key, const QString& value) {
    Section* s = FindSection(section);
    if (!s) {
        m_sections.append(Section{section, {}});
        s = &m_sections.last();
    }
    // Line breaks in a value would forge further keys.
    QString clean = value;
    clean.replace(u'\n', u' ').replace(u'\r', u' ');
    const QString line = key + u'=' + clean;
    QString k, v;
    for (QString& l : s->lines) {
        if (SplitKeyLine(l, &k, &v) && SameName(k, key)) {
            l = line;
            return;
        }
    }
    // Before trailing blank lines, so sections stay visually grouped.
    qsizetype at = s->lines.size();
    while (at > 0 && s->lines[at - 1].trimmed().isEmpty()) --at;
    s->lines.insert(at, line);
}

void Profile::WriteInt(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

}  // namespace skarvel
