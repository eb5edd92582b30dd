// The argument words: pitch standard, octave stretch, key, tempo and temperament.
#pragma once

#include <string>

#include "app/settings.h"

// Applies one word to the settings; no word is refused.
void applyArgumentWord(const char* word, Settings& settings);
// What a word did when it is not written exactly in one of the forms of the words; empty when it is.
std::string describeArgumentWord(const char* word);
// The ends of the numbers' ranges as the help and the diagnostics write them: "220 to 880" for the
// pitch standard, "-10" and "10" for the octave stretch, which lies strictly between them.
std::string pitchStandardRange();
std::string stretchBoundWord(double sign);
