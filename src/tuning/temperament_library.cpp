// The constructions of the library's temperaments, and the scales built from them.
#include "tuning/temperament_library.h"

#include <cmath>
#include <numeric>

#include "messages/listed_words.h"

namespace {

// Derives the steps, key degrees, exact ratios and descriptions of the library's temperaments from
// a constant table, recomputing them on each call. Pitch classes count semitones from C at 0.
// Regular and Fifths entries are walked along a chain of eleven fifths, each pure less its
// narrowing, and the closing fifth takes whatever is left; the other constructions give their
// steps directly. scaleSteps, keyDegrees, stepRatio and describeConstruction each branch on the
// construction, so a new kind must be considered in all four.
constexpr int C = 0, Cs = 1, D = 2, Eb = 3, E = 4, F = 5, Fs = 6, G = 7, Gs = 8, A = 9, Bb = 10, B = 11;
constexpr Comma PC = Comma::Pythagorean;
constexpr Comma SC = Comma::Syntonic;
// The syntonic comma and the schisma together make the Pythagorean comma, so lists that mix them
// can still close the circle.
constexpr Comma Schisma = Comma::Schisma;

// clang-format off
constexpr TemperedFifth WerckmeisterIV[] = {
    {C, 1, 3, PC}, {D, 1, 3, PC}, {E, 1, 3, PC}, {Fs, 1, 3, PC}, {Bb, 1, 3, PC}, {Gs, -1, 3, PC}, {Eb, -1, 3, PC}};
// An entry gives the fifth's lower note, the share of a comma and the comma; a negative share
// widens. The sum must be one Pythagorean comma for the twelve fifths to close: 5/4 - 1/4 = 1. The
// entry on G#, the closing fifth, never enters the pitch walk and serves the description.
constexpr TemperedFifth WerckmeisterV[] = {
    {D, 1, 4, PC}, {A, 1, 4, PC}, {Fs, 1, 4, PC}, {Cs, 1, 4, PC}, {F, 1, 4, PC}, {Gs, -1, 4, PC}};
constexpr TemperedFifth KirnbergerI[] = {{D, 1, 1, SC}, {Fs, 1, 1, Schisma}};
// Two halves make one syntonic comma, and the schisma on F# supplies the rest of the Pythagorean
// comma.
constexpr TemperedFifth KirnbergerII[] = {{D, 1, 2, SC}, {A, 1, 2, SC}, {Fs, 1, 1, Schisma}};
constexpr TemperedFifth KirnbergerIII[] = {{C, 1, 4, SC}, {G, 1, 4, SC}, {D, 1, 4, SC}, {A, 1, 4, SC}, {Fs, 1, 1, Schisma}};
// Young's first: the Pythagorean comma less what the four fifths from C take, shared by four more.
constexpr TemperedFifth YoungI[] = {
    {C, 3, 16, SC}, {G, 3, 16, SC}, {D, 3, 16, SC}, {A, 3, 16, SC},
    {E, 1, 4, PC, true}, {B, 1, 4, PC, true}, {Bb, 1, 4, PC, true}, {F, 1, 4, PC, true}};
constexpr TemperedFifth Kellner[] = {{C, 1, 5, PC}, {G, 1, 5, PC}, {D, 1, 5, PC}, {A, 1, 5, PC}, {B, 1, 5, PC}};
constexpr TemperedFifth Barnes[] = {
    {F, 1, 6, PC}, {C, 1, 6, PC}, {G, 1, 6, PC}, {D, 1, 6, PC}, {A, 1, 6, PC}, {B, 1, 6, PC}};
// In twelfths of the comma: 10 from the five sixths, 3 more narrow and 1 wide, 10 + 3 - 1 = 12.
constexpr TemperedFifth Lehman[] = {
    {F, 1, 6, PC}, {C, 1, 6, PC}, {G, 1, 6, PC}, {D, 1, 6, PC}, {A, 1, 6, PC},
    {Cs, 1, 12, PC}, {Gs, 1, 12, PC}, {Eb, 1, 12, PC}, {Bb, -1, 12, PC}};
// Thirteen lengths, from C to its octave: a shorter string sounds higher, and 98 is half of 196.
constexpr std::uint64_t SeptenariusLengths[] = {196, 186, 176, 165, 156, 147, 139, 131, 124, 117, 110, 104, 98};
constexpr Ratio JustWithBbNineFifths[] = {
    {16, 15}, {9, 8}, {6, 5}, {5, 4}, {4, 3}, {45, 32}, {3, 2}, {8, 5}, {5, 3}, {9, 5}, {15, 8}};

// Names must be unique, as the lookup returns the first match, and the order here is the order
// temperamentList prints. A Regular entry's single fifth stands for all eleven, so its lower note,
// 0, is not consulted; a numerator of 0 means pure fifths. Empty braces stand for fields that
// other constructions use.
constexpr LibraryTemperament Library[] = {
    {"meantone-1-3", "1/3-comma meantone", "Francisco de Salinas, De musica libri septem, 1577",
     Construction::Regular, Gs, {0, 1, 3, SC}},
    {"meantone-2-7", "2/7-comma meantone", "Gioseffo Zarlino, Le istitutioni harmoniche, 1558",
     Construction::Regular, Gs, {0, 2, 7, SC}},
    {"meantone-1-5", "1/5-comma meantone", "uncertain",
     Construction::Regular, Gs, {0, 1, 5, SC}},
    {"meantone-1-6", "1/6-comma meantone",
     "associated with the organ builder Gottfried Silbermann, 18th century; the attribution is uncertain",
     Construction::Regular, Gs, {0, 1, 6, SC}},
    {"pythagorean", "Pythagorean tuning", "medieval; no single source",
     Construction::Regular, Gs, {0, 0, 1, PC}},
    {"just", "just intonation with Bb as 9/5", "5-limit just intonation; no single source",
     Construction::Ratios, Gs, {}, {}, JustWithBbNineFifths},
    {"werckmeister4", "Werckmeister IV", "Andreas Werckmeister, Musicalische Temperatur, 1691",
     Construction::Fifths, Gs, {}, WerckmeisterIV},
    {"werckmeister5", "Werckmeister V", "Andreas Werckmeister, Musicalische Temperatur, 1691",
     Construction::Fifths, Gs, {}, WerckmeisterV},
    {"werckmeister6", "Werckmeister VI (septenarius)", "Andreas Werckmeister, Musicalische Temperatur, 1691",
     Construction::StringLengths, Gs, {}, {}, {}, 0, SeptenariusLengths},
    {"kirnberger1", "Kirnberger I", "Johann Philipp Kirnberger, about 1766 to 1771; the date is uncertain",
     Construction::Fifths, Gs, {}, KirnbergerI},
    {"kirnberger2", "Kirnberger II", "Johann Philipp Kirnberger, about 1771; the date is uncertain",
     Construction::Fifths, Gs, {}, KirnbergerII},
    {"kirnberger3", "Kirnberger III", "Johann Philipp Kirnberger, 1779",
     Construction::Fifths, Gs, {}, KirnbergerIII},
    {"young1", "Young I", "Thomas Young, 1799, the construction usually given for his first temperament",
     Construction::Fifths, Gs, {}, YoungI},
    {"kellner", "Kellner", "Herbert Anton Kellner, 1977",
     Construction::Fifths, Gs, {}, Kellner},
    {"barnes", "Barnes", "John Barnes, 1979",
     Construction::Fifths, Gs, {}, Barnes},
    {"lehman", "Lehman", "Bradley Lehman, 2005, read from the title page of Bach's Well-Tempered Clavier (1722)",
     Construction::Fifths, Gs, {}, Lehman},
    {"equal-19", "19-tone equal temperament", "uncertain",
     Construction::EqualDivision, Gs, {}, {}, {}, 19},
    {"equal-31", "31-tone equal temperament", "described by Christiaan Huygens, about 1691; the date is uncertain",
     Construction::EqualDivision, Gs, {}, {}, {}, 31},
    {"equal-53", "53-tone equal temperament", "uncertain",
     Construction::EqualDivision, Gs, {}, {}, {}, 53},
};
// clang-format on

constexpr std::array<const char*, 12> PitchClassNames{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};

// Positive when the numerator is the larger: 3/2 gives about 701.955 cents.
double centsOfRatio(double numerator, double denominator) { return 1200.0 * std::log2(numerator / denominator); }

// The chain of fifths from the closing fifth's upper note up to its lower note.
std::array<int, 12> chainOfFifths(int closingFifth) {
    std::array<int, 12> chain{};
    // Closing on G# (8) starts the chain at (8 + 7) % 12 = 3, Eb, then Bb, F, C and on up to G#.
    // As 7 and 12 share no factor, each pitch class appears exactly once.
    for (int i = 0; i < 12; ++i) chain[static_cast<std::size_t>(i)] = (closingFifth + 7 + 7 * i) % 12;
    return chain;
}

// The search has no end test: pitchClass must be 0 to 11, which a full chain is bound to contain.
std::size_t placeInChain(const std::array<int, 12>& chain, int pitchClass) {
    std::size_t i = 0;
    while (chain[i] != pitchClass) ++i;
    return i;
}

// The pointer looks into t or its list, and null means the fifth is pure.
const TemperedFifth* temperingOf(const LibraryTemperament& t, int lowerNote) {
    if (t.construction == Construction::Regular) return &t.regular;
    for (const TemperedFifth& fifth : t.tempered) {
        if (fifth.lowerNote == lowerNote) return &fifth;
    }
    return nullptr;
}

// The double comes first, so the division is never an integer one; a negative numerator gives a
// negative share, a widening.
double shareOf(double whole, const TemperedFifth& fifth) { return whole * fifth.numerator / fifth.denominator; }

// What the listed fifths that are not shares of a remainder leave of the comma.
double remainderOf(const LibraryTemperament& t, Comma comma) {
    double left = commaCents(comma);
    for (const TemperedFifth& fifth : t.tempered) {
        // For Young I, 23.460 less four shares of 4.032 leaves about 7.330 cents, and each quarter
        // of that is about 1.833. Remainder entries must be skipped, since their size depends on
        // this result.
        if (!fifth.ofRemainder) left -= shareOf(commaCents(fifth.comma), fifth);
    }
    return left;
}

// Cents the fifth on that note is narrower than pure.
double narrowing(const LibraryTemperament& t, int lowerNote) {
    const TemperedFifth* fifth = temperingOf(t, lowerNote);
    // Pure fifths return an exact 0.0, which stepRatio relies on when it compares without a
    // tolerance.
    if (fifth == nullptr || fifth->numerator == 0) return 0.0;
    return shareOf(fifth->ofRemainder ? remainderOf(t, fifth->comma) : commaCents(fifth->comma), *fifth);
}

// Cents above C of each pitch class, by the chain of fifths.
std::array<double, 12> pitchesByFifths(const LibraryTemperament& t) {
    const std::array<int, 12> chain = chainOfFifths(t.closingFifth);
    std::array<double, 12> position{};
    // Eleven fifths place twelve notes. The first note of the chain stands at 0 and positions pile
    // up over several octaves until they are folded below.
    for (std::size_t i = 0; i + 1 < 12; ++i) {
        position[static_cast<std::size_t>(chain[i + 1])] =
            position[static_cast<std::size_t>(chain[i])] + (pureFifthCents() - narrowing(t, chain[i]));
    }
    std::array<double, 12> aboveC{};
    for (std::size_t p = 0; p < 12; ++p) {
        const double cents = position[p] - position[C];
        // floor also brings notes below C into the octave: a Pythagorean Eb at -2105.865 cents
        // rounds down to -2 octaves and becomes 294.135.
        aboveC[p] = cents - 1200.0 * std::floor(cents / 1200.0);
    }
    return aboveC;
}

// The step count nearest a pure fifth: 11 of 19, 18 of 31 and 31 of 53.
int fifthInSteps(int divisions) { return static_cast<int>(std::lround(divisions * std::log2(1.5))); }

std::string fraction(const TemperedFifth& fifth) {
    // Indexed by the enum's value, so the names must keep the order of Comma's enumerators.
    static constexpr std::array<const char*, 3> CommaNames{"Pythagorean comma", "syntonic comma", "schisma"};
    const std::string comma = CommaNames[static_cast<std::size_t>(fifth.comma)];
    // The sign is dropped here because describeTemperedFifths says narrow or wide itself.
    const int numerator = std::abs(fifth.numerator);
    const std::string share = std::to_string(numerator) + "/" + std::to_string(fifth.denominator);
    if (fifth.ofRemainder) return share + " of what remains of the " + comma;
    if (numerator == 1 && fifth.denominator == 1) return "a " + comma;
    return share + " " + comma;
}

std::string fifthName(int lowerNote) {
    // The upper note wraps past the octave: B (11) gives 18 % 12 = 6, so "B-F#".
    return std::string(PitchClassNames[static_cast<std::size_t>(lowerNote)]) + "-" +
           PitchClassNames[static_cast<std::size_t>((lowerNote + 7) % 12)];
}

// The listed fifths, those of one amount together, in the order first listed.
std::string describeTemperedFifths(std::span<const TemperedFifth> tempered) {
    std::vector<std::string> groups;
    // Marks fifths already named in an earlier group, so each is told once.
    std::vector<bool> told(tempered.size(), false);
    for (std::size_t i = 0; i < tempered.size(); ++i) {
        if (told[i]) continue;
        std::vector<std::string> names;
        for (std::size_t j = i; j < tempered.size(); ++j) {
            // The signed numerators are compared, so narrow and wide fifths of equal size fall
            // into separate groups and one word fits a whole group.
            const bool same = tempered[j].numerator == tempered[i].numerator &&
                              tempered[j].denominator == tempered[i].denominator && tempered[j].comma == tempered[i].comma &&
                              tempered[j].ofRemainder == tempered[i].ofRemainder;
            if (!same) continue;
            told[j] = true;
            names.push_back(fifthName(tempered[j].lowerNote));
        }
        groups.push_back(listedWords(names, " and ") + " " + fraction(tempered[i]) + (tempered[i].numerator > 0 ? " narrow" : " wide"));
    }
    std::string text;
    for (const std::string& group : groups) text += group + ", ";
    return text + "the rest pure";
}

std::string describeRegular(const LibraryTemperament& t) {
    const std::array<int, 12> chain = chainOfFifths(t.closingFifth);
    const std::string span = std::string("from ") + PitchClassNames[static_cast<std::size_t>(chain[0])] + " to " +
                             PitchClassNames[static_cast<std::size_t>(chain[11])];
    // The word narrow is fixed, so a Regular entry's numerator must not be negative.
    const std::string eleven = t.regular.numerator == 0 ? "eleven pure fifths " + span
                                                        : "eleven fifths " + span + " " + fraction(t.regular) + " narrow";
    return eleven + ", the wolf " + fifthName(t.closingFifth);
}

std::string describeRatios(const LibraryTemperament& t) {
    std::string text = "ratios above C:";
    for (const Ratio& r : t.ratios) {
        text += ' ';
        text += std::to_string(r.numerator) + "/" + std::to_string(r.denominator);
    }
    return text;
}

std::string describeLengths(const LibraryTemperament& t) {
    std::string text = "string lengths";
    // The last length is left out of the loop because the sentence names it separately as the
    // octave.
    for (std::size_t k = 0; k + 1 < t.lengths.size(); ++k) {
        text += ' ';
        text += std::to_string(t.lengths[k]);
    }
    return text + " from C to B and " + std::to_string(t.lengths.back()) +
           " for the octave, as usually tabulated, each note's ratio above C that of C's length to its own";
}

Ratio inLowestTerms(std::uint64_t numerator, std::uint64_t denominator) {
    // For 196 over 186 the common divisor is 2, giving 98/93.
    const std::uint64_t common = std::gcd(numerator, denominator);
    return {numerator / common, denominator / common};
}

std::string describeDivision(const LibraryTemperament& t) {
    const std::array<int, 12> chain = chainOfFifths(t.closingFifth);
    return std::to_string(t.divisions) + " equal steps to the octave, the twelve keys spelt by fifths of " +
           std::to_string(fifthInSteps(t.divisions)) + " steps from " + PitchClassNames[static_cast<std::size_t>(chain[0])] +
           " to " + PitchClassNames[static_cast<std::size_t>(chain[11])];
}

}  // namespace

// The span views a static array, so pointers from findLibraryTemperament stay valid for the whole
// run.
const std::span<const LibraryTemperament> TemperamentLibrary{Library};

const LibraryTemperament* findLibraryTemperament(std::string_view name) {
    for (const LibraryTemperament& t : TemperamentLibrary) {
        // The match is exact, case included.
        if (name == t.name) return &t;
    }
    return nullptr;
}

// About 23.460, 21.506 and 1.954 cents; the first is the sum of the other two.
double commaCents(Comma comma) {
    switch (comma) {
    case Comma::Pythagorean: return centsOfRatio(531441.0, 524288.0);  // 3^12 / 2^19
    case Comma::Syntonic: return centsOfRatio(81.0, 80.0);
    case Comma::Schisma: return centsOfRatio(32805.0, 32768.0);  // the Pythagorean comma less the syntonic
    }
    return 0.0;
}

double pureFifthCents() { return centsOfRatio(3.0, 2.0); }

std::vector<double> scaleSteps(const LibraryTemperament& t) {
    std::vector<double> steps;
    switch (t.construction) {
    case Construction::Regular:
    case Construction::Fifths: {
        const std::array<double, 12> pitches = pitchesByFifths(t);
        // C itself is skipped, since a scale's steps leave its starting note at 0 cents implied.
        steps.assign(pitches.begin() + 1, pitches.end());
        break;
    }
    case Construction::Ratios:
        for (const Ratio& r : t.ratios) {
            steps.push_back(centsOfRatio(static_cast<double>(r.numerator), static_cast<double>(r.denominator)));
        }
        break;
    case Construction::StringLengths:
        // The octave too is the last length's.
        for (std::size_t k = 1; k < t.lengths.size(); ++k) {
            steps.push_back(centsOfRatio(static_cast<double>(t.lengths[0]), static_cast<double>(t.lengths[k])));
        }
        // Returning here matters: 196/98 has already given 1200 cents, and the common ending would
        // add the octave twice.
        return steps;
    case Construction::EqualDivision:
        // Stops one step short of the octave, which is appended after the switch.
        for (int k = 1; k < t.divisions; ++k) steps.push_back(1200.0 * k / t.divisions);
        break;
    }
    steps.push_back(1200.0);
    return steps;
}

std::array<int, 12> keyDegrees(const LibraryTemperament& t) {
    std::array<int, 12> degrees{};
    if (t.construction != Construction::EqualDivision) {
        // With twelve steps in pitch-class order, the degree is the pitch class itself.
        for (int p = 0; p < 12; ++p) degrees[static_cast<std::size_t>(p)] = p;
        return degrees;
    }
    const std::array<int, 12> chain = chainOfFifths(t.closingFifth);
    const auto c = static_cast<int>(placeInChain(chain, C));
    for (int i = 0; i < 12; ++i) {
        // Counts fifths from C, negative for notes before it in the chain. In equal-19, Eb is
        // three fifths below: -3 * 11 = -33.
        const int steps = (i - c) * fifthInSteps(t.divisions);
        // The remainder of a negative number is negative in C++, so the divisions are added before
        // the second one: -33 % 19 = -14, then 5 for Eb.
        degrees[static_cast<std::size_t>(chain[static_cast<std::size_t>(i)])] = ((steps % t.divisions) + t.divisions) % t.divisions;
    }
    return degrees;
}

std::optional<Ratio> stepRatio(const LibraryTemperament& t, int step) {
    if (t.construction == Construction::StringLengths) {
        // Step 12 is allowed here and gives the octave from the last length.
        if (step < 1 || static_cast<std::size_t>(step) >= t.lengths.size()) return std::nullopt;
        return inLowestTerms(t.lengths[0], t.lengths[static_cast<std::size_t>(step)]);
    }
    const int octave = t.construction == Construction::EqualDivision ? t.divisions : 12;
    // Settled before the constructions part, so the octave is 2/1 even where the other steps have
    // no ratio.
    if (step == octave) return Ratio{2, 1};
    if (step < 1 || step > octave) return std::nullopt;
    if (t.construction == Construction::Ratios) return t.ratios[static_cast<std::size_t>(step - 1)];
    // An equal division's steps inside the octave are irrational.
    if (t.construction == Construction::EqualDivision) return std::nullopt;
    const std::array<int, 12> chain = chainOfFifths(t.closingFifth);
    const std::size_t from = placeInChain(chain, C);
    // step is 1 to 11 by now, the octave having returned above, as placeInChain requires.
    const std::size_t to = placeInChain(chain, step);
    const std::size_t low = std::min(from, to);
    const std::size_t high = std::max(from, to);
    for (std::size_t i = low; i < high; ++i) {
        // One tempered fifth between C and the note is enough to give up, even one narrowed by a
        // whole comma.
        if (narrowing(t, chain[i]) != 0.0) return std::nullopt;
    }
    // Fifths up from C: 3^k over the power of two below it; fifths down: the power of two over 3^k.
    std::uint64_t threes = 1;
    // At most eleven fifths lie between two notes, and 3^11 = 177147 fits easily.
    for (std::size_t i = low; i < high; ++i) threes *= 3;
    std::uint64_t twos = 1;
    if (to > from) {
        while (twos * 2 <= threes) twos *= 2;
        // Two fifths up give 9, and the largest power of two not above it is 8: D is 9/8. Powers
        // of 3 and 2 share no factor, so the ratio is already in lowest terms.
        return Ratio{threes, twos};
    }
    while (twos < threes) twos *= 2;
    // One fifth down gives 3, and the next power of two is 4: F is 4/3.
    return Ratio{twos, threes};
}

std::string describeConstruction(const LibraryTemperament& t) {
    switch (t.construction) {
    case Construction::Regular: return describeRegular(t);
    case Construction::Fifths: return describeTemperedFifths(t.tempered);
    case Construction::Ratios: return describeRatios(t);
    case Construction::StringLengths: return describeLengths(t);
    case Construction::EqualDivision: return describeDivision(t);
    }
    return {};
}

std::string describeTemperament(const LibraryTemperament& t) {
    return std::string(t.title) + ": " + describeConstruction(t) + "; " + t.source;
}
