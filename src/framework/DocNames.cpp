/*
 * Chooses the names a document offers when it asks to be saved; both functions return a non-empty
 * path unchanged, so only an unsaved document falls back to its title.
 */
#include "framework/DocNames.h"

#include "framework/Messages.h"

namespace skarvel {

std::string ProposedSaveName(const std::string& path, const std::string& title) {
    if (!path.empty()) return path;
    // Titles are UTF-8: count characters, never split one.
    std::size_t end = 0;
    // One pass per character: the title "Geschäftsbericht" stops after "Geschäft", which is 9
    // bytes.
    for (int chars = 0; end < title.size() && chars < 8; ++chars) {
        ++end;
        while (end < title.size() && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80) ++end;
    }
    std::string name = title.substr(0, end);
    const auto cut = name.find_first_of(" #%;/\\");
    if (cut != std::string::npos) name.resize(cut);
    return name;
}

std::string SaveQuestionName(const std::string& path, const std::string& title) {
    if (!path.empty()) return path;
    if (!title.empty()) return title;
    return std::string(MessageText(MessageId::Untitled));
}

}  // namespace skarvel
