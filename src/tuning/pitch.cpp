// Conversion of a note number to cents under the temperament in force.
#include "tuning/pitch.h"

#include "numeric/conversions.h"

double tune(int noteNumber, const Temperament& temperament, float highSharp) {
    if (noteNumber < 0 || noteNumber > 127) return 0.0;
    const double n = noteNumber;
    // A positive offset raises its pitch class.
    const double tempered = temperament.keys ? (*temperament.keys)[static_cast<std::size_t>(noteNumber)]
                            : n * 100.0 + static_cast<double>(temperament.offsets[static_cast<std::size_t>(noteNumber % 12)]);
    return tempered + static_cast<double>(highSharp) * ((n - 69.0) / 12.0);
}

double centsOf(float noteValue, const PitchRules& rules) {
    if (isMidiNoteNumber(noteValue)) return tune(truncateToInt32(noteValue), rules.temperament, rules.highSharp);
    return static_cast<double>(noteValue);
}
