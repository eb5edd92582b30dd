// The names of the keys a temperament is laid in: a letter A to G, alone or followed by b or #.
#pragma once

#include <array>
#include <string_view>

struct KeyLetter {
    unsigned char upper;
    int pitchClass;
};

inline constexpr std::array<KeyLetter, 7> KeyLetters = {{
    {'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11},
}};

// The pitch class of a key's name, the letter in either case; false for anything else.
inline bool readKeyName(std::string_view word, int& pitchClass) {
    if (word.empty() || word.size() > 2) return false;
    const auto letter = static_cast<unsigned char>(word[0] >= 'a' && word[0] <= 'z' ? word[0] - 'a' + 'A' : word[0]);
    for (const KeyLetter& key : KeyLetters) {
        if (key.upper != letter) continue;
        if (word.size() == 2 && word[1] != 'b' && word[1] != '#') return false;
        const int shift = word.size() == 1 ? 0 : word[1] == 'b' ? 11 : 1;
        pitchClass = (key.pitchClass + shift) % 12;
        return true;
    }
    return false;
}
