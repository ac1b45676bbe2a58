#pragma once
// skarvel-repair's automatic repair and the single undo steps it is built
// from: auto, qp-decode, unmojibake. They parse their own options.

#include <string_view>

#include "diagnose/Diagnose.h"

namespace skarvel::cli {

// Whether the command line names one of these commands.
bool IsAutoCommand(int argc, char** argv);
// Runs it; the exit status.
int RunAutoCommand(int argc, char** argv);

// Whether a step of `d` decodes quoted-printable in a part the message
// itself declares quoted-printable, or reads a part it declares base64 as
// damaged text. Such a part holds that encoding on purpose: decoding it
// breaks a sound message, so the message is left as it is.
bool UndoesDeclaredEncoding(std::string_view message, const Diagnosis& d);

}  // namespace skarvel::cli
