// The manual and the bash completion name the options of the table the parser and the help read,
// each with its values, and no option the table lacks; the manual gives the words' ranges.
#include <algorithm>
#include <set>
#include <sstream>

#include "app/arguments.h"
#include "app/options.h"
#include "test_support.h"

namespace {

const std::filesystem::path Source = VELKARESONYTH_SOURCE_DIR;

// Troff's escaped hyphens as plain ones.
std::string unescaped(std::string text) {
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
    return text;
}

// The lines of the manual's section, from its heading to the next.
std::vector<std::string> manualSection(const std::string& heading) {
    std::istringstream page(readFileBytes(Source / "docs" / "velkaresonyth.1"));
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(page, line);) {
        if (line.starts_with(".SH ")) inside = line == ".SH " + heading;
        if (inside) lines.push_back(unescaped(line));
    }
    return lines;
}

// The options a tag line names: "--name" up to "=" or a space, and "-x" standing alone.
std::vector<std::string> optionsNamed(const std::string& tag) {
    std::vector<std::string> names;
    std::istringstream words(tag);
    for (std::string word; words >> word;) {
        if (word.starts_with("\"")) continue;
        word = word.substr(0, word.find('='));
        if ((word.starts_with("--") && word.size() > 2) || (word.size() == 2 && word[0] == '-')) names.push_back(word);
    }
    return names;
}

struct ManualItem {
    std::vector<std::string> options;
    std::string text;  // the tag and the paragraph after it
};

// Each tagged paragraph of the OPTIONS section with the options its tag names.
std::vector<ManualItem> manualOptions() {
    const std::vector<std::string> lines = manualSection("OPTIONS");
    std::vector<ManualItem> items;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != ".TP") continue;
        ManualItem item{optionsNamed(lines[i + 1]), ""};
        for (std::size_t j = i + 1; j < lines.size() && lines[j] != ".TP" && !lines[j].starts_with(".PP"); ++j) {
            item.text += lines[j] + "\n";
        }
        items.push_back(item);
    }
    return items;
}

std::set<std::string> tableNames() {
    std::set<std::string> names;
    for (const OptionListing& option : listOptions()) {
        names.insert(option.name);
        if (!option.brief.empty()) names.insert(option.brief);
    }
    return names;
}

bool containsWord(const std::string& text, const std::string& word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
        const std::size_t end = at + word.size();
        if (before && (end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end])))) return true;
    }
    return false;
}

TEST(OptionDocuments, TheManualDescribesEveryOptionOfTheTableWithItsValues) {
    const std::vector<ManualItem> items = manualOptions();
    std::set<std::string> described;
    for (const ManualItem& item : items) described.insert(item.options.begin(), item.options.end());
    EXPECT_EQ(described, tableNames());
    for (const OptionListing& option : listOptions()) {
        SCOPED_TRACE(option.name);
        std::string text;
        for (const ManualItem& item : items) {
            if (std::find(item.options.begin(), item.options.end(), option.name) != item.options.end()) text += item.text;
        }
        if (!option.brief.empty()) {
            EXPECT_NE(text.find(option.brief), std::string::npos) << text;
        }
        for (const std::string& value : option.values) EXPECT_TRUE(containsWord(text, value)) << value << " in\n" << text;
    }
}

TEST(OptionDocuments, TheManualGivesTheWordsRanges) {
    std::string words;
    for (const std::string& line : manualSection("WORDS")) words += line + "\n";
    EXPECT_NE(words.find(".I number from " + pitchStandardRange() + "\n"), std::string::npos) << words;
    EXPECT_NE(words.find(".I number strictly between " + stretchBoundWord(-1.0) + " and " + stretchBoundWord(1.0) + "\n"),
              std::string::npos)
        << words;
}

// The completion's table: an option, then "alone", nothing for a flag, or what its value is.
struct CompletedOption {
    std::string name;
    std::string kind;
};

std::vector<CompletedOption> completedOptions(const std::string& script) {
    std::vector<CompletedOption> options;
    const std::size_t start = script.find("_velkaresonyth_options=(");
    const std::size_t end = script.find("\n)", start);
    std::istringstream lines(script.substr(start, end - start));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        line = line.substr(line.find('"') + 1);
        line = line.substr(0, line.rfind('"'));
        std::istringstream fields(line);
        CompletedOption option;
        fields >> option.name;
        std::getline(fields >> std::ws, option.kind);
        options.push_back(option);
    }
    return options;
}

TEST(OptionDocuments, TheCompletionOffersEveryOptionOfTheTableWithItsValues) {
    const std::string script = readFileBytes(Source / "completions" / "velkaresonyth");
    const std::vector<CompletedOption> completed = completedOptions(script);
    std::set<std::string> offered;
    for (const CompletedOption& option : completed) {
        if (option.kind != "alone") offered.insert(option.name);  // not the help and the version, alone on the line
    }
    EXPECT_EQ(offered, tableNames());
    std::set<std::string> takingValues;
    for (const OptionListing& option : listOptions()) {
        SCOPED_TRACE(option.name);
        for (const std::string& name : {option.name, option.brief}) {
            if (name.empty()) continue;
            const auto found = std::find_if(completed.begin(), completed.end(),
                                            [&name](const CompletedOption& c) { return c.name == name; });
            ASSERT_NE(found, completed.end()) << name;
            EXPECT_EQ(!found->kind.empty(), option.takesValue) << name << " " << found->kind;
            if (option.takesValue) takingValues.insert(name);
            if (option.values.empty()) continue;
            std::string words = "words:";
            for (const std::string& value : option.values) words += value + (&value == &option.values.back() ? "" : " ");
            EXPECT_EQ(found->kind, words);
        }
    }
    // Where the script passes over the words that are options' values.
    const std::string pattern = "[[ $previous == @(";
    const std::size_t start = script.find(pattern);
    ASSERT_NE(start, std::string::npos);
    std::istringstream alternatives(script.substr(start + pattern.size(), script.find(')', start) - start - pattern.size()));
    std::set<std::string> passedOver;
    for (std::string name; std::getline(alternatives, name, '|');) passedOver.insert(name);
    EXPECT_EQ(passedOver, takingValues);
}

}  // namespace
