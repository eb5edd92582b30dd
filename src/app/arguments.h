// The argument words: pitch standard, octave stretch, key, tempo and temperament.
#pragma once

#include <string>

#include "app/settings.h"

// Applies one word to the settings; no word is refused.
void applyArgumentWord(const char* word, Settings& settings);
// What a word did when it is not written exactly in one of the forms of the words; empty when it is.
std::string describeArgumentWord(const char* word);
