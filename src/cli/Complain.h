#pragma once
// How skarvel-repair says that something went wrong, and with which exit
// status: one way for every command.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "cli/FileIo.h"
#include "cli/Messages.h"

namespace skarvel::cli {

inline constexpr int kExitIo = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitOutside = 3;

template <typename... Args>
void Complain(const char* pattern, Args... args) {
    std::fprintf(stderr, "%s: ", kProgram);
    std::fprintf(stderr, pattern, args...);
    std::fputc('\n', stderr);
}

// A message pattern with one %s filled in.
inline std::string Format(const char* pattern, std::string_view arg) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, std::string(arg).c_str());
    return text;
}

// Runs a command; a file that could not be read or written, or memory that
// ran out, is said in one line and ends it with kExitIo.
template <typename Run>
int WithIoErrors(Run run) {
    try {
        return run();
    } catch (const IoError& e) {
        Complain("%s: %s", e.name.c_str(), std::strerror(e.err));
    } catch (const std::bad_alloc&) {
        Complain("%s", std::strerror(ENOMEM));
    }
    return kExitIo;
}

}  // namespace skarvel::cli
