// The title cut from the note list's path and the output name composed from it.
#include "test_support.h"
#include "tuning/temperaments.h"
#include "app/output_name.h"

namespace {

// The tuning is an index into Tunings, and an empty outputName means that no name can be composed.
struct NameCase {
    const char* path;
    int tuning;
    float highSharp;
    const char* outputName;
};

TEST(OutputName, PathsAndSettingsGiveTheirNames) {
    const NameCase cases[] = {
        {"fugue.txt", 0, 0.0f, "fugue_Equal-Temperament.wav"},
        {"fugue.txt", 9, 2.5f, "fugue_Vallotti(1781)HS2.wav"},
        {"fugue.txt", 3, -0.5f, "fugue_Boulliau(1373)HS-0.wav"},
        {"fugue.txt", 0, -6.0f, "fugue_Equal-TemperamentHS-6.wav"},
        {"fugue.txt", 0, -0.0f, "fugue_Equal-Temperament.wav"},
        {"fugue.txt", 11, 9.99f, "fugue_KirnbergerIII(1808)HS9.wav"},
        {"scores/fugue.notes.txt", 0, 0.0f, "scores/fugue.notes_Equal-Temperament.wav"},
        {"fugue", 0, 0.0f, "fugue_Equal-Temperament.wav"},
        {"/tmp/pieces/fugue.txt", 1, 0.0f, "/tmp/pieces/fugue_Just-Intonation.wav"},
        // A "." in a directory name never cuts the title: the file stays beside the note list.
        {"scores.old/fugue", 0, 0.0f, "scores.old/fugue_Equal-Temperament.wav"},
        {"../fugue", 0, 0.0f, "../fugue_Equal-Temperament.wav"},
        {"./notes", 0, 0.0f, "./notes_Equal-Temperament.wav"},
        {".txt", 0, 0.0f, ""},
        {"scores/.txt", 0, 0.0f, "scores/_Equal-Temperament.wav"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.path);
        std::string title;
        ASSERT_EQ(getTitleFromFileName(c.path, title), 0);
        EXPECT_EQ(composeOutputName(title, Tunings[static_cast<std::size_t>(c.tuning)].name, c.highSharp), c.outputName);
    }
}

TEST(OutputName, AbsentPathFailsWithoutWriting) {
    std::string title = "untouched";
    EXPECT_EQ(getTitleFromFileName(nullptr, title), -1);
    EXPECT_EQ(title, "untouched");
}

// Two limits apply in turn. A path of 519 bytes is the longest that yields a title, and a title of
// 199 bytes, from a path of 201, is the longest that yields a name: with the 22 bytes of
// "_Equal-Temperament.wav" that makes 221.
TEST(OutputName, LongPathsAndTitles) {
    struct Case {
        std::size_t pathBytes;
        int titleResult;
        bool named;
    };
    // The path ends in ".t", so its title is two bytes shorter.
    const Case cases[] = {{201, 0, true}, {202, 0, false}, {519, 0, false}, {520, -1, false}, {4000, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pathBytes);
        const std::string path = std::string(c.pathBytes - 2, 'a') + ".t";
        std::string title = "untouched";
        ASSERT_EQ(getTitleFromFileName(path.c_str(), title), c.titleResult);
        if (c.titleResult != 0) {
            // A refused path leaves the title as it was, so there is nothing to compose a name
            // from.
            EXPECT_EQ(title, "untouched");
            continue;
        }
        const std::string name = composeOutputName(title, Tunings[0].name, 0.0f);
        if (c.named) {
            EXPECT_EQ(name, std::string(199, 'a') + "_Equal-Temperament.wav");
        } else {
            // Too long a title gives an empty name, not a shortened one.
            EXPECT_EQ(name, "");
        }
    }
}

}  // namespace
