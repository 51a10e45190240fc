// The desktop log file: which channel reaches the terminal, and the cap on its size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Log.h"
#include "engine/sdl/LogFile.h"
#include "support/SdlTestSupport.h"

using sdltest::TempDir;

namespace {

// Runs a LogFile inside its own scope, writes through the engine's channels, and compares the file
// and the captured terminal with what was written. The object takes the channels over while it
// lives and hands them back when destroyed, so the written text is read back after the closing
// brace. A file that does not exist reads as an empty string here, so an absent log and an empty
// one look alike.
std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LogFile, EveryChannelIsKeptButOnlyNoticesReachTheTerminalUnlessVerbose) {
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        TempDir dir;
        // Neither folder exists in the fresh directory, so opening the log has to create both.
        std::string path = dir / "state/halcyra/halcyra.log";
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        {
            engine::sdl::LogFile log(path, verbose);
            ASSERT_TRUE(log.isOpen());
            engine::log("assets: searching %s", "/somewhere");
            engine::out() << "Loaded {" << std::endl;
            engine::notice("sdl: %dx%d window", 480, 800);
        }
        engine::log("after: back on stderr");
        std::string terminal = testing::internal::GetCapturedStdout();
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_all(path), "assets: searching /somewhere\nLoaded {\nsdl: 480x800 window\n");
        EXPECT_EQ(terminal, verbose ? "assets: searching /somewhere\nLoaded {\nsdl: 480x800 window\n"
                                    : "sdl: 480x800 window\n");
        EXPECT_EQ(errors, "after: back on stderr\n") << "closing the log gives the channels back";
    }
}

TEST(LogFile, RollsOverSoItNeverGrowsPastTwiceItsCap) {
    TempDir dir;
    std::string path = dir / "halcyra.log";
    {
        std::ofstream old(path);
        old << std::string(150, 'x') << '\n';  // a long log from an earlier run
    }
    {
        engine::sdl::LogFile log(path, false, 100);
        EXPECT_FALSE(std::filesystem::exists(path) && std::filesystem::file_size(path) > 0)
            << "a log already over its cap is moved aside at start";
        // Each line is 19 bytes with its newline, so five (95) fit under the cap of 100 and a
        // sixth (114) does not. Fifty lines therefore roll the file many times, which also pushes
        // the 151-byte old log out of the .1 file.
        for (int i = 0; i < 50; ++i) engine::log("line %02d of the run", i);
    }
    EXPECT_LE(std::filesystem::file_size(path), 100u);
    EXPECT_LE(std::filesystem::file_size(path + ".1"), 100u);
    std::string newest = read_all(path);
    EXPECT_NE(newest.find("line 49 of the run\n"), std::string::npos) << newest;
    EXPECT_EQ(read_all(path + ".1").find('x'), std::string::npos) << "the earlier run's log was rolled away";
}

TEST(LogFile, AFolderThatCannotBeWrittenLeavesTheLogOnTheTerminal) {
    TempDir dir;
    // A plain file where the path needs a folder makes opening fail whatever the user's rights,
    // root included.
    std::ofstream(dir / "file") << "not a folder";
    testing::internal::CaptureStderr();
    {
        engine::sdl::LogFile log(dir / "file/halcyra.log", false);
        EXPECT_FALSE(log.isOpen());
        engine::log("still seen");
    }
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("log: cannot write"), std::string::npos);
    EXPECT_NE(errors.find("still seen\n"), std::string::npos);
}

}  // namespace
