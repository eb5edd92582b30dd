// "%f%n" over a text held in memory.
#include "notes/float_field.h"

namespace {

struct TextSource {
    std::string_view text;
    std::size_t at = 0;
    // The cast keeps byte 0xFF apart from EOF, which a negative char could equal; the end of the
    // text looks like the end of a stream.
    int peek() const { return at < text.size() ? static_cast<unsigned char>(text[at]) : EOF; }
    void take() { ++at; }
};

}  // namespace

FloatText readFloatText(std::string_view text, std::size_t longest) {
    TextSource source{text};
    ScannedFloat number;
    if (!scanFloatField(source, longest, number)) return {};
    return {true, scannedValue(number), number.taken};
}
