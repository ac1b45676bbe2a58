#pragma once
// The worked readings of the three repair tools, in one copy: the rule tests
// check the candidate functions against them and the window tests check what
// the tool windows show, so the two can never drift apart.

#include <cstdint>
#include <initializer_list>

namespace skarvel::test {

struct WorkedReading {
    const char* bytes;  // from the caret on, hex; where the text ends there, it ends here
    std::initializer_list<const char*> cand;  // fields from 1022 on; "" is an empty field
    std::int64_t highlight;                   // bytes the view highlights from the caret
};

inline const WorkedReading kSjisWorked[] = {
    {"02 20", {"82 20", "82 A0", ""}, 2}, {"08 1F", {"88", "88 9F", ""}, 2},
    {"1F 41", {"9F 41", "9F C1", ""}, 2}, {"60 40", {"60", "E0 40", "E0 C0"}, 2},
    {"60 05", {"60", "E0", "E0 85"}, 1},  {"31 78", {"31", "B1", ""}, 1},
    {"B1 78", {"31", "B1", ""}, 1},       {"70 7A", {"70", "", ""}, 1},
    {"E0 40", {"60", "", ""}, 1},         {"82 A0", {"", "", ""}, 0},
};

// A trailing byte stands for the "..." of the examples.
inline const WorkedReading kEucWorked[] = {
    {"24 22 41", {"24", "A4 A2"}, 2}, {"41 42 41", {"41", "C1 C2"}, 2},
    {"A4 A2 41", {"24", "A4 A2"}, 2}, {"21 0D 41", {"21", "A1 8D"}, 2},
    {"0E 31 41", {"8E B1", ""}, 0},   {"0F 30 21", {"8F B0 A1", ""}, 0},
    {"0F 30", {"8F B0", ""}, 0},      {"8E B1 41", {"", ""}, 0},
    {"20 41 41", {"", ""}, 0},
};

inline const WorkedReading kGeneralWorked[] = {
    {"30 21 41",
     {"30", "B0", "30 21", "30 A1", "B0 21", "B0 A1", "30 21 41", "30 21 C1", "30 A1 41",
      "30 A1 C1", "B0 21 41", "B0 21 C1", "B0 A1 41", "B0 A1 C1"},
     3},
    {"30 21",
     {"30", "B0", "30 21", "30 A1", "B0 21", "B0 A1", "30 21", "30 21", "30 A1", "30 A1", "B0 21",
      "B0 21", "B0 A1", "B0 A1"},
     2},
    {"61 20 62",
     {"61", "E1", "61", "61 A0", "E1", "E1 A0", "61", "61", "61 A0 62", "61 A0 E2", "E1", "E1",
      "E1 A0 62", "E1 A0 E2"},
     1},
    {"0D 0A 58",
     {"", "8D", "", "", "8D", "8D 8A", "", "", "", "", "8D", "8D", "8D 8A 58", "8D 8A D8"},
     0},
};

}  // namespace skarvel::test
