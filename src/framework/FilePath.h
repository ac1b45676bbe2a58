#pragma once
// File names are bytes, and need not be UTF-8. The framework carries them in
// QString all the same, losslessly: every byte that is not part of valid
// UTF-8 stands as one lone low surrogate, U+DC80 to U+DCFF, which no valid
// UTF-8 can produce. Qt's own file name conversion would turn such a byte
// into U+FFFD and name another file; so every path goes to and from the
// system through these functions, and to the user through ShownPath.

#include <QByteArray>
#include <QString>
#include <string>

namespace skarvel {

QString PathFromNative(const QByteArray& bytes);
QByteArray NativePath(const QString& path);
inline std::string NativePathString(const QString& path) { return NativePath(path).toStdString(); }

// The path as the user reads it: each byte that is not UTF-8 written as \xFF.
QString ShownPath(const QString& path);

// The path from the root, "." and ".." taken out; a relative one is taken
// from the current folder. Qt's own (QFileInfo::absoluteFilePath) passes a
// relative path through its lossy conversion.
QString AbsolutePath(const QString& path);

// The same file for every spelling of its path (links and ".." resolved
// where the file exists), for finding an open document.
QString CanonicalPath(const QString& path);

// Whether the file exists and the user may both read and write it.
bool IsReadWritableFile(const QString& path);

}  // namespace skarvel
