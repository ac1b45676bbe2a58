#pragma once
// The names a document offers in its dialogs and questions.

#include <string>

namespace skarvel {

// The name the Save As dialog starts with: the document's path; without one,
// its title cut to 8 characters and then before the first blank, '#', '%',
// ';', '/' or '\'. No extension is added.
std::string ProposedSaveName(const std::string& path, const std::string& title);

// The name in "Save Changes to %1?": the path, else the title, else "Untitled".
std::string SaveQuestionName(const std::string& path, const std::string& title);

}  // namespace skarvel
