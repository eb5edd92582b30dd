// Conversion of a note number to cents and of cents to Hz.
#include "velkaresonyth.h"

double tune(int noteNumber) {
    if (noteNumber < 0 || noteNumber > 127) return 0.0;
    const double n = noteNumber;
    // A positive offset raises its pitch class.
    const double tempered = n * 100.0 + static_cast<double>(Tuning[static_cast<std::size_t>(noteNumber % 12)]);
    return tempered + static_cast<double>(HighSharp) * ((n - 69.0) / 12.0);
}

double f(double cents) {
    if (cents < 0.0) return 0.0;
    const double k = static_cast<double>(PitchStandard) / 53.81737057623914;  // A4 over note 0
    const double e = (0.6931471805599453 * cents) / 1200.0;
    return k * std::exp(e);
}
