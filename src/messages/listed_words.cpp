/*
 * Joins the items by putting a separator before each one but the first; no items give an empty
 * string.
 */
#include "messages/listed_words.h"

std::string listedWords(const std::vector<std::string>& items, const char* last) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Of three items, i = 1 takes ", " and i = 2 takes last.
        if (i > 0) text += i + 1 == items.size() ? last : ", ";
        text += items[i];
    }
    return text;
}
