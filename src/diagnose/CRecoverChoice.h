#pragma once
// Which encoding text whose high bits were stripped was written in: the
// guess, and the user's choice among every encoding recovery knows.

#include <QStringList>
#include <optional>

#include "framework/text/DisplayCodec.h"
#include "recover/Recover.h"

class QWidget;

namespace skarvel {

// The encoding to offer first: the one automatic repair would recover, else
// the one the window shows the text in, else the first recovery knows.
StrippedEncoding SuggestStrippedEncoding(const ByteString& text, DisplayCodec shown);

// The names offered, `first` at the top and then the rest in table order.
QStringList StrippedEncodingChoices(StrippedEncoding first);

// Asks the user; nullopt when cancelled.
std::optional<StrippedEncoding> ChooseStrippedEncoding(QWidget* parent, StrippedEncoding first);

}  // namespace skarvel
