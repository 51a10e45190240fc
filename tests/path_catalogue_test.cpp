/*
 * Loads formation catalogues from JSON fixtures and checks the resulting tree of formations, ship
 * groups and path points. The loader fills the list it is given and returns the number of
 * formations. A file that cannot be used yields 0 and an empty list, while a bad member inside a
 * usable file is replaced by a default and reported. Reports are read back from the headless
 * platform, which must exist before anything is loaded because it holds the folder that relative
 * paths are looked up in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/headless/Headless.h"
#include "formations/PathCatalogue.h"
#include "formations/PathPoint.h"
#include "formations/PathShip.h"
#include "formations/PathType.h"

namespace {

// Built on the source root given at compile time, not on the working directory of the test run.
const std::string fixtures = std::string(HALCYRA_SOURCE_ROOT) + "/tests/fixtures";

// The whole line has to match, not just a part of it.
bool logged(const engine::headless::HeadlessPlatform& platform, const std::string& line) {
    auto lines = platform.logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class PathCatalogue : public ::testing::Test {
protected:
    // The inner braces are a list of search folders, here with one entry.
    engine::headless::HeadlessPlatform platform{{fixtures}};
    std::vector<std::shared_ptr<PathType>> types;
};

TEST_F(PathCatalogue, ReadsFormationsGroupsAndPointsInFileOrder) {
    // Asserted, not just expected, because the elements are dereferenced below.
    ASSERT_EQ(load_path_catalogue("paths/catalogue.json", types), 4);
    ASSERT_EQ(types.size(), 4u);
    // The index is the position in the file, counted from 0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(types[i]->index, i);

    const PathType& lines = *types[0];
    EXPECT_EQ(lines.type, 0);
    EXPECT_EQ(lines.power, 3);
    ASSERT_EQ(lines.ships.size(), 2u);

    const PathShip& first = *lines.ships[0];
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.tier, 2);
    EXPECT_EQ(first.type, 3);
    EXPECT_EQ(first.qty, 5);
    EXPECT_EQ(first.repeat, 0);
    EXPECT_FLOAT_EQ(first.creation_delay, 1.5f);
    EXPECT_FLOAT_EQ(first.separation_delay, 0.25f);
    ASSERT_EQ(first.path.size(), 3u);
    EXPECT_EQ(first.path[0]->point, Vec2f(100, 850));
    EXPECT_EQ(first.path[0]->offset, Vec2f(20, -10));
    EXPECT_FLOAT_EQ(first.path[0]->delay, 0.5f);
    EXPECT_EQ(first.path[0]->fire, 2);
    // Negative numbers are kept as they stand, here and in the second group's qty.
    EXPECT_EQ(first.path[1]->fire, -1);
    // absent members read as zero
    EXPECT_EQ(first.path[2]->point, Vec2f(100, -50));
    EXPECT_EQ(first.path[2]->offset, Vec2f(0, 0));
    EXPECT_EQ(first.path[2]->fire, 0);
    EXPECT_FLOAT_EQ(first.path[2]->delay, 0.0f);

    const PathShip& second = *lines.ships[1];
    EXPECT_EQ(second.index, 1);
    EXPECT_EQ(second.qty, -1);
    EXPECT_EQ(second.repeat, 1);
    EXPECT_FLOAT_EQ(second.creation_delay, 0.0f);
    EXPECT_EQ(second.path.size(), 2u);

    EXPECT_TRUE(types[2]->ships.empty());  // no "ships" at all
}

TEST_F(PathCatalogue, NamesAndAuthorsDefaultWhenAbsentOrEmpty) {
    load_path_catalogue("paths/catalogue.json", types);
    ASSERT_EQ(types.size(), 4u);
    struct Case {
        int index;
        const char* name;
        const char* author;
    };
    // The number in a default name counts from 1, so index 1 gives "Unknown #2". Cases 1 and 2
    // cover a name that is absent and one that is empty, and both must end up with the same kind
    // of default.
    for (const Case& c : {Case{0, "Twin Lines", "Halcyra team"}, Case{1, "Unknown #2", "Vask"},
                          Case{2, "Unknown #3", "Vask"}, Case{3, "Escort", "Vask"}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(types[c.index]->name, c.name);
        EXPECT_EQ(types[c.index]->author, c.author);
    }
}

TEST_F(PathCatalogue, LogsWhatItLoadsAndFromWhere) {
    load_path_catalogue("paths/catalogue.json", types);
    auto lines = platform.logLines();
    // The path appears twice: first as requested, then as found in the search folder.
    std::vector<std::string> expected{"Loading paths", "paths/catalogue.json", fixtures + "/paths/catalogue.json",
                                      "Max paths: 4"};
    // Looks for the four lines as one unbroken run; other lines may come before or after it.
    auto at = std::search(lines.begin(), lines.end(), expected.begin(), expected.end());
    EXPECT_NE(at, lines.end()) << "the four lines, in this order";
}

TEST_F(PathCatalogue, ReloadingReplacesTheCatalogue) {
    load_path_catalogue("paths/catalogue.json", types);
    // The count stays 4 and does not grow to 8, so a load clears the list before filling it.
    EXPECT_EQ(load_path_catalogue("paths/catalogue.json", types), 4);
    EXPECT_EQ(types.size(), 4u);
}

TEST_F(PathCatalogue, MissingFileIsLoggedAndLeavesTheCatalogueEmpty) {
    // Fills the list first, so that finding it empty below proves the failed load cleared it.
    load_path_catalogue("paths/catalogue.json", types);
    EXPECT_EQ(load_path_catalogue("paths/absent.json", types), 0);
    EXPECT_TRUE(types.empty());
    EXPECT_TRUE(logged(platform, "debug cannot read from file paths/absent.json"));
}

TEST_F(PathCatalogue, MalformedJsonPrintsTheParserReport) {
    EXPECT_EQ(load_path_catalogue("paths/malformed.json", types), 0);
    EXPECT_TRUE(types.empty());
    // The parser's report goes to the printed output, where the other failures are looked for in
    // the log lines.
    std::string printed = platform.printed();
    // Finding the text at position 0 means the output starts with it.
    EXPECT_EQ(printed.rfind("Failed to parse paths data\n", 0), 0u) << printed;
    EXPECT_NE(printed.find("Line 1"), std::string::npos) << "the parser says where: " << printed;
}

TEST_F(PathCatalogue, DocumentThatIsNotAnArrayIsRejected) {
    // This file parses as JSON but has the wrong kind of top level, so it is refused after parsing
    // with a message of its own.
    EXPECT_EQ(load_path_catalogue("paths/not_an_array.json", types), 0);
    EXPECT_TRUE(types.empty());
    EXPECT_TRUE(logged(platform, "paths/not_an_array.json: not an array of formations"));
}

TEST_F(PathCatalogue, MembersOfTheWrongKindReadAsDefaultsAndAreReported) {
    // The second entry is not an object at all, yet it still counts. Entries after it keep their
    // positions, and so their indexes and default numbers.
    ASSERT_EQ(load_path_catalogue("paths/wrong_kinds.json", types), 3);
    ASSERT_EQ(types.size(), 3u);

    const PathType& odd = *types[0];
    EXPECT_EQ(odd.name, "42");  // like every catalogue, a number where a text belongs is read as its text
    EXPECT_EQ(odd.type, 0);
    EXPECT_EQ(odd.power, 2);  // a fraction is truncated, not refused
    ASSERT_EQ(odd.ships.size(), 1u);
    EXPECT_EQ(odd.ships[0]->tier, 1);
    // A member of the wrong kind becomes 0 and the rest of the group is still read.
    EXPECT_EQ(odd.ships[0]->qty, 0);
    EXPECT_FLOAT_EQ(odd.ships[0]->creation_delay, 1.0f);  // true reads as 1
    // The second point is not an object either, and it too keeps its place in the path.
    ASSERT_EQ(odd.ships[0]->path.size(), 2u);
    EXPECT_EQ(odd.ships[0]->path[0]->point, Vec2f(5, 0));  // a missing component reads as 0
    EXPECT_EQ(odd.ships[0]->path[0]->offset, Vec2f(0, 0));
    EXPECT_FLOAT_EQ(odd.ships[0]->path[0]->delay, 1.0f);
    EXPECT_EQ(odd.ships[0]->path[0]->fire, 1);

    // An entry that could not be read gets the same defaults as one with its members left out.
    EXPECT_EQ(types[1]->name, "Unknown #2");
    EXPECT_EQ(types[1]->author, "Vask");
    EXPECT_TRUE(types[2]->ships.empty());

    const std::string at = "paths/wrong_kinds.json";
    // Each message gives the way to the fault from the top of the file, with positions counted
    // from 0, and then the member's name if a member is to blame.
    for (const std::string& line : {
             at + "[0]: 'type' is not a number",
             at + "[0].ships[0]: 'qty' is not a number",
             at + "[0].ships[0].path[0]: 'offset' is not an array",
             at + "[0].ships[0].path[1]: not an object",
             at + "[1]: not an object",
             at + "[2]: 'ships' is not an array",
         })
        EXPECT_TRUE(logged(platform, line)) << line;
}

}  // namespace
