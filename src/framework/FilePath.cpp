/*
 * Converts between the byte paths the system uses and QStrings. Valid UTF-8 decodes as usual,
 * while each byte outside a valid sequence becomes the lone surrogate 0xDC00 plus that byte.
 * NativePath turns such a surrogate back into the byte, so a path read from the system converts
 * back to the same bytes. ShownPath writes those bytes as \xNN for display, and the remaining
 * helpers resolve and test paths through system calls on the native bytes.
 */
#include "framework/FilePath.h"

#include <unistd.h>

#include <QDir>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace skarvel {

namespace {

// Bytes below 0x80 always decode, so escapes lie only in 0xDC80 to 0xDCFF, the range IsEscape
// accepts.
constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at p (at most n bytes), or 0:
// shortest form only, no surrogates, nothing past U+10FFFF.
int Utf8Length(const unsigned char* p, qsizetype n, char32_t& cp) {
    const unsigned char b = p[0];
    int len = 0;
    char32_t min = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 upward only values past
        // U+10FFFF, so they are refused at once.
        return 0;
    }
    if (n < len) return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // E0 80 80 fails the minimum as an overlong zero; ED A0 80 decodes to the surrogate 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool IsEscape(char16_t c) { return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF; }

}  // namespace

QString PathFromNative(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t cp = 0;
        const int len = Utf8Length(p + i, n - i, cp);
        // Only the offending byte is escaped and decoding resumes right after it: the bytes "a",
        // FF, "b" become "a", U+DCFF, "b".
        if (len == 0) {
            out += QChar(static_cast<char16_t>(kEscapeBase + p[i]));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

QByteArray NativePath(const QString& path) {
    QByteArray out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            out += QString(path.constData() + i, 2).toUtf8();
            ++i;
        } else if (IsEscape(c)) {
            out += static_cast<char>(c - kEscapeBase);
        } else {
            out += QString(QChar(c)).toUtf8();
        }
    }
    return out;
}

QString ShownPath(const QString& path) {
    QString out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // An escape-range low surrogate right after a high surrogate is half of a real character,
        // not a raw byte, and is copied unchanged.
        const bool bPaired = QChar::isLowSurrogate(c) && i > 0 && path[i - 1].isHighSurrogate();
        if (IsEscape(c) && !bPaired) {
            out += QStringLiteral("\\x") +
                   QString::number(c - kEscapeBase, 16).toUpper().rightJustified(2, u'0');
        } else {
            out += path[i];
        }
    }
    return out;
}

QString AbsolutePath(const QString& path) {
    if (path.isEmpty() || path.startsWith(u'/')) return QDir::cleanPath(path);
    QByteArray cwd(PATH_MAX, '\0');
    // When the working directory cannot be read, the relative path comes back only cleaned and
    // still relative.
    if (!::getcwd(cwd.data(), static_cast<size_t>(cwd.size()))) return QDir::cleanPath(path);
    cwd.truncate(static_cast<qsizetype>(std::strlen(cwd.constData())));
    return QDir::cleanPath(PathFromNative(cwd) + u'/' + path);
}

QString CanonicalPath(const QString& path) {
    // realpath resolves links but needs the path to exist; otherwise the absolute form is returned
    // without link resolution.
    if (char* real = ::realpath(NativePath(path).constData(), nullptr)) {
        const QString canonical = PathFromNative(QByteArray(real));
        std::free(real);
        return canonical;
    }
    return AbsolutePath(path);
}

bool IsReadWritableFile(const QString& path) {
    return ::access(NativePath(path).constData(), R_OK | W_OK) == 0;
}

}  // namespace skarvel
