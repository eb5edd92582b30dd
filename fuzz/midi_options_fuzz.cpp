// The companion's option parser on arbitrary words, against lists read again from their grammar.
// Input: two bytes of a file's track count, then NUL-separated words.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "companion/console.h"
#include "companion/options.h"

namespace {

// Splits the input into words, gives them to the option parser as a command line, and aborts when
// a result breaks a check. A refused command line need only yield a short printable message. For
// an accepted one that does not ask for help or version, listsOf reads the track and channel lists
// a second time, and requireSame and maskOf compare them with the parser's sets. The options then
// become a selection, which is checked against the file's track count.
constexpr std::size_t LongestMessage = 1200;  // a quoted word and value, escaped, and the text around them

void require(bool holds) {
    if (!holds) std::abort();
}

struct Span {
    unsigned first;
    unsigned last;
};

// "n" or "+n" and nothing else, from low to high.
bool readNumber(std::string_view text, unsigned low, unsigned high, unsigned& n) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    n = 0;
    // The cap keeps n * 10 + 9 within unsigned for digits of any length, and it lies above every
    // high passed here, so a capped number is still refused: 4294967297 ends at 1000000 instead of
    // wrapping to 1.
    for (const char digit : text) n = std::min(n * 10 + static_cast<unsigned>(digit - '0'), 1000000u);
    return n >= low && n <= high;
}

// A list "1,3-5" as spans of numbers; false when it is not one.
bool readList(std::string_view text, unsigned high, std::vector<Span>& spans) {
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        const std::size_t dash = item.find('-');
        Span span{};
        if (dash == std::string_view::npos) {
            if (!readNumber(item, 1, high, span.first)) return false;
            span.last = span.first;
        } else if (!readNumber(item.substr(0, dash), 1, high, span.first) ||
                   !readNumber(item.substr(dash + 1), 1, high, span.last) || span.first > span.last) {
            return false;
        }
        // Spans are appended, and those read before a bad item stay, so a caller that wants only
        // this list clears the vector first; readRight relies on the appending.
        spans.push_back(span);
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

// --right "t2,3,c4": spans of tracks and of channels, a letter holding until the next.
bool readRight(std::string_view text, std::vector<Span>& tracks, std::vector<Span>& channels) {
    std::vector<Span>* target = nullptr;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        std::string_view item = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (item.starts_with('t') || item.starts_with('c')) {
            target = item.front() == 't' ? &tracks : &channels;
            item.remove_prefix(1);
        }
        // Traced for "t2,3,c4": t2 puts 2 in tracks, 3 has no letter and keeps that target, c4
        // switches to channels. A first item without a letter has no target and is refused.
        if (target == nullptr || !readList(item, target == &tracks ? 65535 : 16, *target)) return false;
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

// Bit i holds exactly when number i + 1 lies in a span: the bits marked one by one, each once.
void requireSame(const NumberSet& set, std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    std::array<std::uint64_t, 1024> expected{};
    unsigned unmarked = 1;  // the lowest number above those marked
    for (const Span& span : spans) {
        // Starting at unmarked skips numbers an earlier span covered, so overlapping spans mark no
        // number twice: 1-5 and 3-8 mark 1 to 5, then 6 to 8. Number 65 becomes bit 0 of word 1.
        for (unsigned n = std::max(span.first, unmarked); n <= span.last; ++n) expected[(n - 1) / 64] |= 1ull << ((n - 1) % 64);
        // The max keeps the mark from falling back when a span lies inside an earlier one, as 2-3
        // after 1-9.
        unmarked = std::max(unmarked, span.last + 1);
    }
    require(set.words == expected);
}

// No bit from index first on.
bool noneFrom(const NumberSet& set, std::size_t first) {
    for (std::size_t i = first; i < set.words.size() * 64; ++i) {
        if (i % 64 == 0 && set.words[i / 64] == 0) {
            i += 63;
            continue;
        }
        if ((set.words[i / 64] >> (i % 64) & 1u) != 0) return false;
    }
    return true;
}

std::uint16_t maskOf(const std::vector<Span>& spans) {
    unsigned mask = 0;
    for (const Span& s : spans) {
        // Channel c is bit c - 1, so 1,3-5 gives 0x1D; the shift stays within 16 bits because the
        // channel lists are read with 16 as their highest number.
        for (unsigned c = s.first; c <= s.last; ++c) mask |= 1u << (c - 1);
    }
    return static_cast<std::uint16_t>(mask);
}

// The value of the last --tracks, --channels and --right given, read again from the words.
struct Lists {
    bool tracksGiven = false;
    std::vector<Span> tracks;
    bool channelsGiven = false;
    std::vector<Span> channels;
    std::vector<Span> rightTracks;
    std::vector<Span> rightChannels;
};

Lists listsOf(const std::vector<std::string>& words) {
    Lists lists;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (word == "--") break;
        const std::size_t equals = word.find('=');
        const std::string_view name = word.starts_with("--") ? word.substr(0, equals) : word;
        const bool valueInWord = name.size() < word.size();
        if (name == "-o" || name == "--from" || name == "--to" || name == "--transpose" || name == "--scl" ||
            name == "--kbm" || name == "--file-tuning" || name == "--max-notes") {
            // The value is stepped over so that a word such as --tracks standing as the value of
            // -o is not taken for an option.
            i += valueInWord ? 0 : 1;
            continue;
        }
        if (name != "--tracks" && name != "--channels" && name != "--right") continue;
        // A separate value is the next word, which must exist: the words have to be ones
        // parseOptions accepted before they come here.
        const std::string_view value = valueInWord ? word.substr(equals + 1) : std::string_view(words[++i]);
        if (name == "--tracks") {
            lists.tracks.clear();
            lists.tracksGiven = readList(value, 65535, lists.tracks);
        } else if (name == "--channels") {
            lists.channels.clear();
            lists.channelsGiven = readList(value, 16, lists.channels);
        } else {
            lists.rightTracks.clear();
            lists.rightChannels.clear();
            readRight(value, lists.rightTracks, lists.rightChannels);
        }
    }
    return lists;
}

bool printableLine(const std::string& text) {
    return text.size() <= LongestMessage &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // High byte first: 0x01 0x02 means 258 tracks.
    const std::size_t trackCount = std::size_t{data[0]} << 8 | data[1];
    std::vector<std::string> words{"velkaresonyth-midi"};
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    for (std::size_t start = 0;;) {
        const std::size_t end = rest.find('\0', start);
        words.emplace_back(rest.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    std::vector<const char*> argv;
    // The pointers are taken only once words is complete, since growing the vector can move the
    // strings they point into.
    for (const std::string& word : words) argv.push_back(word.c_str());

    Options options;
    UsageError error;
    if (parseOptions(static_cast<int>(argv.size()), argv.data(), options, error) != 0) {
        require(printableLine(usageErrorText(error)));
        return 0;
    }
    if (options.help || options.version) return 0;
    const Lists lists = listsOf(words);
    require(options.choices.tracksGiven == lists.tracksGiven);
    requireSame(options.choices.tracks, lists.tracks);
    requireSame(options.choices.rightTracks, lists.rightTracks);
    require(options.choices.rightChannels == maskOf(lists.rightChannels));
    // Without --channels all 16 channels are chosen, where maskOf would give 0 for the empty list.
    require(options.choices.channels == (lists.channelsGiven ? maskOf(lists.channels) : 0xFFFF));
    require(options.choices.fromUs < options.choices.toUs);

    Selection selection;
    if (selectionFromOptions(options, trackCount, selection, error) != 0) {
        require(error.fault == UsageFault::TrackNotInFile && printableLine(usageErrorText(error)));
        const unsigned missing = static_cast<unsigned>(std::stoul(error.value));
        // Track numbers count from 1 and set bits from 0, hence missing - 1; the number refused
        // must be one the options named.
        require(missing > trackCount && (contains(options.choices.tracks, missing - 1) || contains(options.choices.rightTracks, missing - 1)));
        return 0;
    }
    require(noneFrom(selection.rightTracks, trackCount) && (selection.everyTrack || noneFrom(selection.tracks, trackCount)));
    return 0;
}
