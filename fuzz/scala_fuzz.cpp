// The Scala readers and the retuning on arbitrary text: a scale, then after a NUL byte a keyboard map.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "conversion/note_list_text.h"
#include "midi/note_selection.h"
#include "scala/scala.h"
#include "notes/note_list.h"

namespace {

// Reads a scale and an optional keyboard map from the input, prepares a retuning from them and
// aborts when a check fails. Refused text must name a line from 1 on. A prepared retuning is tried
// on all 128 keys directly, then on notes that go through selection and note-list text and are
// read back.
void require(bool holds) {
    if (!holds) std::abort();
}

// One 10 ms note per key; what is written is cents a note list reads as cents.
void checkRetunedNotes(const Retuning& retuning) {
    std::vector<PairedNote> notes;
    for (int key = 0; key < 128; ++key) {
        notes.push_back({key * 10000ull, key * 10000ull + 10000, 0, 0, static_cast<std::uint8_t>(key)});
    }
    Selection selection;
    selection.retuning = &retuning;
    const SelectedNotes selected = selectNotes(notes, selection, DefaultNoteCapacity);
    std::string text = formatNoteList(selected.notes);
    std::FILE* stream = fmemopen(text.data(), text.size(), "r");
    const NoteList list = readNoteList(stream, 1.0f).list;
    // fmemopen may refuse the empty text that is left when no note was selected, and fclose must
    // not be given null.
    if (stream != nullptr) std::fclose(stream);
    require(selected.notes.empty() ? !hasSoundingLength(list) : hasSoundingLength(list));
    require(list.notes.size() == selected.notes.size());
    for (const NoteEvent& note : list.notes) require(note.note >= 128.0f);
}

void checkKeys(const Retuning& retuning) {
    const KeyboardMap& map = retuning.map;
    for (int key = 0; key < 128; ++key) {
        double cents = 0.0;
        const bool mapped = retuneKey(retuning, key, cents);
        // Keys outside the map's range keep equal temperament at 100 cents a key, so key 60 stays
        // at 6000.
        if (key < map.firstKey || key > map.lastKey) require(mapped && cents == 100.0 * key);
    }
    double reference = 0.0;
    const bool inRange = map.referenceKey >= map.firstKey && map.referenceKey <= map.lastKey;
    // Key 69 at 440 Hz is 6900 cents and an octave is 1200: a reference of 220 Hz gives 5700. The
    // comparison below is exact, so a change in how the reference is computed can fail it by
    // rounding alone.
    const double expected = 6900.0 + 1200.0 * std::log2(map.referenceHz / 440.0);
    if (inRange && std::isfinite(retuning.referencePitch)) {
        require(retuneKey(retuning, map.referenceKey, reference) && reference == expected);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    Scale scale;
    KeyboardMap map;
    ScalaError error;
    // Without a NUL, split is npos: the whole input is the scale and the map keeps its initial
    // values.
    if (readScale(input.substr(0, split), scale, error) != 0) {
        require(error.line >= 1);
        return 0;
    }
    require(!scale.cents.empty());
    if (split != std::string_view::npos && readKeyboardMap(input.substr(split + 1), map, error) != 0) {
        require(error.line >= 1);
        return 0;
    }
    Retuning retuning;
    if (prepareRetuning(scale, map, retuning, error) != 0) {
        require(error.fault == ScalaFault::UnmappedReference);
        return 0;
    }
    checkKeys(retuning);
    checkRetunedNotes(retuning);
    return 0;
}
