// What a run shows on the terminal: banner, usage notice, settings summary, note table.
#include <cinttypes>
#include <string>

#include <sys/ioctl.h>
#include <unistd.h>

#include "app/console.h"
#include "app/arguments.h"
#include "messages/diagnostic_line.h"
#include "numeric/conversions.h"
#include "version.h"

namespace {

// Lays out what a run prints on standard output: the banner, then the settings, a table row for
// each note and a closing report, or the usage notice. Everything goes straight out through printf
// and nothing is kept between calls, so the order of the calls is the order on the screen. The
// banner clears the screen and must come before whatever is to stay visible. Column widths are
// written into the format strings, so the pieces that share a line or a table have to be changed
// together.
constexpr const char* Subtitle = "Music Synthesis Interface";
constexpr const char* CreditText = "Twelve tunings, one tone";  // 24 columns
constexpr const char* AffiliationText = "A tuning synthesiser";  // 20 columns
constexpr const char* Rule = "───────────────────";  // 19 box-drawing columns
constexpr int CreditTextBytes = static_cast<int>(std::char_traits<char>::length(CreditText));
constexpr int ColumnsWhenNoTerminal = 80;

int terminalColumns() {
    winsize window{};
    // The call fails when standard output is a pipe or a file, and a terminal that does not know
    // its size reports 0 columns; both get the fallback width.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0 || window.ws_col == 0) return ColumnsWhenNoTerminal;
    return window.ws_col;
}

}  // namespace

int PrintHeader(float pitchStandard) {
    const int columns = terminalColumns();
    PrintBanner(columns, pitchStandard);
    return columns;
}

void PrintBanner(int columns, float pitchStandard) {
    const std::string titleBoxText = std::string("│ Velkaresonyth ") + ProgramVersion + " │";  // 25 bytes, 21 columns
    const int titleBoxTextBytes = static_cast<int>(titleBoxText.size());
    // The three right-hand texts end one column before the edge. At 80 columns W is 80 + 2 - 24 -
    // 25 = 33: the first line takes 21 + 33 + 25 = 79 columns, the last 21 + 5 + 33 + 20 = 79.
    const int W = columns + 2 - CreditTextBytes - titleBoxTextBytes;  // width of the gaps
    // Clearing leaves the cursor where it was, so it is first sent to the top left corner.
    std::printf("\033[1;1H\033[2J");
    std::printf("┌%s┐%*s%s\n", Rule, W, " ", Subtitle);
    // The 14 taken off W, with the credit text being one column shorter than the subtitle, make
    // room for the 15 columns of a pitch like "   A₄ 440.00 Hz"; a pitch of two or four digits
    // would shift the credit.
    std::printf("%s   A₄ %3.2f Hz%*s%s\n", titleBoxText.c_str(), static_cast<double>(pitchStandard), W - 14, " ",
                CreditText);
    std::printf("└%s┘     %*s%s\n", Rule, W, " ", AffiliationText);
}

void PrintNotice(const char* programName) {
    std::printf("\nUsage:\n\n %s <...> <filename.txt>\t\t\t(default)\n \t\t<PitchStandard>        %s\t   440 \n\t\t<ReferencePitch>        Ab to G#\t    C\n\t\t<HighSharp>\t      -6.0 to +6.0\t   0.0\n\t\t<Tempo>\t               1/8 to 8/1\t   1/1\n\n", shownName(programName).c_str(),
                pitchStandardRange().c_str());
    std::printf("\t\t<MusicalTuning>         J P M W\t\t   Equal-Temperament\n\n");
    std::printf("\t\tJust Intonation            J\n");
    std::printf("\t\tPythagorean Tuning         P\n");
    std::printf("\t\tBoulliau (1373)            P1\n");
    std::printf("\t\tGrammateus (1518)          P2\n");
    std::printf("\t\tPietro Aaron (1523)        M\n");
    std::printf("\t\tChristiaan Huygens (1661)  M1\n");
    std::printf("\t\tGottfried Keller (1707)    M2\n");
    std::printf("\t\tWerckmeister III (1691)    W\n");
    std::printf("\t\tVallotti (1791)            W1\n");
    std::printf("\t\tVallotti-Young (1799)      W2\n");
    std::printf("\t\tKirnberger III (1808)      W3\n");
    std::printf("\n\n\n");
}

void PrintSummary(const Settings& settings, std::uint64_t endTime) {
    const float highSharp = settings.highSharp;
    const float tempo = settings.tempo;
    std::printf(" Sampling %7d Hz", settings.sampleRate);
    const auto stretch = static_cast<double>(highSharp);
    if (highSharp == 0.0f) {
        std::printf("\n");
    } else if (highSharp > 1.0f || highSharp < -1.0f) {
        // The plural goes by the unrounded value: 1.04 prints as "+1.0 cents/octave", exactly 1 as
        // "+1.0 cent/octave".
        std::printf("    High Sharp %+1.1f cents/octave\n", stretch);
    } else {
        std::printf("    High Sharp %+1.1f cent/octave\n", stretch);
    }
    const std::string names = temperamentNames(settings);
    std::printf(" Duration %7" PRIu64 " ms", endTime);
    // A reference pitch takes the place of the temperament names on this line; they then follow
    // the tempo, or stand on a line of their own when takes are compared at tempo 1.
    if (settings.referencePitch != 0) {
        std::printf("    Reference Pitch %02d\n", settings.referencePitch);
    } else {
        std::printf("    %s\n", names.c_str());
    }
    // The key's line leaves no room for the names that --compare renders in.
    if (tempo == 1.0f && settings.referencePitch != 0 && !settings.compared.empty()) {
        std::printf(" Compared %s\n", names.c_str());
    }
    if (tempo == 1.0f) return;
    const bool slower = tempo > 1.0f;
    // The factor stretches time, so one below 1 is shown as its reciprocal: 0.5 prints as "2.000x
    // faster".
    std::printf(" Tempo %.3fx ", slower ? static_cast<double>(tempo) : 1.0 / static_cast<double>(tempo));
    std::printf("%s", slower ? "slower" : "faster");
    if (settings.referencePitch != 0) {
        std::printf("    %s\n", names.c_str());
    } else {
        std::printf("\n\n");
    }
}

void PrintNoteTableHeader() { std::printf("\n\t\t\tMIDI       cents       frequency   samples\n"); }

void PrintNoteColumns(const NoteEvent& note, double cents) {
    std::printf(" %8u  %6u ms   ", note.onset, note.duration);
    // The brackets mark the value worked out from the other: cents for a note number, the number
    // for a note in cents, where 6900 / 100 gives "(Note 69)". Both formats put 12 characters
    // before the cents and 5 after, which keeps the rows aligned.
    if (isMidiNoteNumber(note.note)) {
        std::printf(" Note%3d   (%.2f)    ", truncateToInt32(note.note), cents);
    } else {
        std::printf("(Note%3d)   %.2f     ", truncateToInt32(note.note / 100.0f), cents);
    }
}

void PrintNoteLine(const NoteEvent& note, const PlacedTone& tone) {
    PrintNoteColumns(note, tone.cents);
    std::printf("%4.2f Hz  (λ ≈%4d)\n", tone.frequency, static_cast<int>(periodOf(tone)));
}

void PrintWrittenReport(const char* outputName) {
    std::printf("\n    WAV file written successfully:\n\n    %s\n\n\n", shownName(outputName).c_str());
}

void PrintWriteFailedReport() { std::printf("Error while writing WAV file.\n\n\n"); }

void PrintJoinedReport(const char* outputName, std::span<const char* const> temperaments, std::span<const double> starts) {
    std::printf("\n    WAV file written successfully:\n\n    %s\n\n", outputName);
    // Stops at the shorter of the two spans, so neither is read past its end.
    for (std::size_t i = 0; i < temperaments.size() && i < starts.size(); ++i) {
        std::printf("    %10.3f s  %s\n", starts[i], temperaments[i]);
    }
    std::printf("\n\n");
}
