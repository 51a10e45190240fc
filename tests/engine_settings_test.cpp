// The settings store: typed reads, the JSON file, corrupt files, and flushes cut short by a kill.
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/CorruptBackup.h"
#include "engine/Files.h"
#include "engine/Settings.h"
#include "engine/headless/Headless.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    support::TempDir dir;
    headless::HeadlessPlatform platform{{}};

    bool logged(const std::string& part) const {
        auto lines = platform.logLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The time-stamped backups of corrupt settings files, oldest first.
std::vector<std::string> backups(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : filesIn(folder))
        if (name.rfind("settings.json.corrupt-", 0) == 0) found.push_back(name);
    return found;
}

TEST_F(SettingsTest, AbsentKeysAndWrongTypesReadTheirFallback) {
    Settings s;
    s.setInt("volume", 3);
    s.setString("name", "ACE");
    EXPECT_EQ(s.getInt("volume", 1), 3);
    EXPECT_EQ(s.getString("name", "???"), "ACE");
    EXPECT_EQ(s.getInt("missing", 1), 1);
    EXPECT_EQ(s.getString("missing", "???"), "???");
    EXPECT_EQ(s.getInt("name", 7), 7);
    EXPECT_EQ(s.getString("volume", "x"), "x");
    s.setString("volume", "loud");  // a key changes type when written with the other one
    EXPECT_EQ(s.getInt("volume", 1), 1);
    s.remove("volume");
    EXPECT_FALSE(s.has("volume"));
}

TEST_F(SettingsTest, RoundTripThroughARealFileInADirectoryThatDidNotExist) {
    std::string path = dir.file("nested/halcyra/settings.json");
    const std::string document = "{\"wave_id\":3,\"name\":\"\\u00e9 \\\"q\\\"\"}\n\twith a tab";
    {
        FileSettings s(path);
        EXPECT_TRUE(s.values().empty());
        s.setInt("can_continue", 1);
        s.setInt("negative", -42);
        s.setString("save", document);
        s.setString("name", "J\xC3\xA9r");
        s.flush();
    }
    FileSettings again(path);
    EXPECT_FALSE(again.loadedCorrupt());
    EXPECT_EQ(again.getInt("can_continue"), 1);
    EXPECT_EQ(again.getInt("negative"), -42);
    EXPECT_EQ(again.getString("save"), document);
    EXPECT_EQ(again.getString("name"), "J\xC3\xA9r");
    EXPECT_EQ(filesIn(dir.file("nested/halcyra")), std::vector<std::string>{"settings.json"});  // no temporary left

    // On disk: one JSON object, ints as JSON ints and strings as JSON strings.
    std::string text;
    ASSERT_TRUE(readFile(path, &text));
    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(text, root));
    EXPECT_EQ(root["can_continue"].type(), Json::intValue);
    EXPECT_EQ(root["save"].type(), Json::stringValue);
}

// What the store was given comes back byte for byte after a flush and a fresh load, keys too,
// valid UTF-8 or not: nothing is rewritten, nothing turns the file corrupt.
TEST_F(SettingsTest, AnyBytesComeBackAsTheyWereStored) {
    const std::pair<const char*, std::string> cases[] = {
        {"a sequence cut short",
         "A\xc3"
         "B"},
        {"bytes that are never UTF-8", "\xff\xfe\x80"},
        {"an encoded lone surrogate", "\xed\xa0\x80"},
        {"an overlong NUL", "\xc0\x80"},
        {"a NUL inside", std::string("a\0b", 3)},
        {"control characters", "\x01\t\n\x1f\x7f\"\\"},
        {"four-byte UTF-8", "\xf0\x9f\x9a\x80 \xc3\xa9"},
    };
    std::string path = dir.file("settings.json");
    {
        FileSettings store(path);
        for (const auto& [what, bytes] : cases) {
            store.setString(what, bytes);
            store.setInt(bytes, 7);
        }
        store.flush();
    }
    FileSettings again(path);
    EXPECT_FALSE(again.loadedCorrupt());
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(again.getString(what), bytes);
        EXPECT_EQ(again.getInt(bytes), 7);
    }
}

TEST_F(SettingsTest, MembersOfOtherTypesAreIgnoredAndLogged) {
    std::string path = dir.write("settings.json", R"({"a": 1, "b": "two", "c": 2.5, "d": true, "e": [1], "f": 3.0})");
    FileSettings s(path);
    EXPECT_FALSE(s.loadedCorrupt());
    EXPECT_EQ(s.values().size(), 2u);
    EXPECT_EQ(s.getInt("a"), 1);
    EXPECT_EQ(s.getString("b"), "two");
    EXPECT_EQ(s.getInt("c", -1), -1);
    EXPECT_TRUE(logged("'c'"));
}

// A stored file the game may not read (a permission gone wrong) must survive the next flush.
// A background flush writes the values as they were when it was asked for; a later flush lands
// after it, and the store's end waits for it.
TEST_F(SettingsTest, ABackgroundFlushKeepsItsValuesAndItsPlaceInLine) {
    std::string path = dir.file("settings.json");
    auto on_disk = [&](const std::string& key) { return FileSettings(path).getString(key); };
    {
        FileSettings s(path);
        s.setString("scores", "first");
        s.flushInBackground();
        s.setString("scores", "second");  // after the ask: not in that write
        s.setString("name", "ACE");
        s.flushInBackground();
        s.setString("scores", "third");
        s.flush();
        EXPECT_EQ(on_disk("scores"), "third");
        EXPECT_EQ(on_disk("name"), "ACE");
        s.setString("scores", "fourth");
        s.flushInBackground();
    }
    EXPECT_EQ(on_disk("scores"), "fourth");
    EXPECT_FALSE(fileExists(path + ".tmp"));
}

TEST_F(SettingsTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    std::string path = dir.write("settings.json", "{\"save\": \"a run worth keeping\"}\n");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    bool root = ::geteuid() == 0;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // as root, become a plain user for whom the file is unreadable but the folder writable
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        if (!root) ::chmod(path.c_str(), 0);
        FileSettings store(path);
        store.setInt("volume", 2);
        store.flush();
        ::_exit(store.getInt("volume") == 2 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ::chmod(path.c_str(), 0600);
    std::string contents;
    ASSERT_TRUE(readFile(path, &contents));
    EXPECT_EQ(contents, "{\"save\": \"a run worth keeping\"}\n");
}

TEST_F(SettingsTest, CorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"truncated", "{\"volume\": 2, \"name\": \"AC"},
        {"not an object", "[1, 2, 3]"},
        {"binary junk", std::string("\x00\xff\x13{", 4)},
        {"trailing garbage", "{\"volume\": 2} }"},
        {"nested past the reader's depth limit", "{\"a\": " + std::string(5000, '[')},
    };
    for (const auto& [what, contents] : cases) {
        SCOPED_TRACE(what);
        platform.clearOutput();
        std::string path = dir.write("settings.json", contents);
        FileSettings s(path);
        EXPECT_TRUE(s.loadedCorrupt());
        EXPECT_TRUE(s.values().empty());
        EXPECT_EQ(s.getInt("volume", 1), 1);
        std::string aside;
        ASSERT_TRUE(readFile(dir.file(backups(dir.path()).back()), &aside));
        EXPECT_EQ(aside, contents);
        EXPECT_FALSE(fileExists(path));
        EXPECT_TRUE(logged("settings.json.corrupt-"));
        s.setInt("volume", 2);
        s.flush();
        EXPECT_EQ(FileSettings(path).getInt("volume"), 2);
    }
}

// A second broken file must not take the place of the first backup, which held the real data;
// a file broken at every start keeps the oldest backups and the newest, a bounded number.
TEST_F(SettingsTest, EachCorruptFileGetsItsOwnBackupAndTheFirstIsKept) {
    std::string path = dir.file("settings.json");
    dir.write("settings.json.corrupt", "an older version's backup");  // never touched
    const int loads = static_cast<int>(kKeptCorruptBackups) + 5;
    for (int n = 0; n < loads; ++n) {
        dir.write("settings.json", "{\"save\": \"run " + std::to_string(n) + "\"");
        EXPECT_TRUE(FileSettings(path).loadedCorrupt());
        ASSERT_EQ(backups(dir.path()).size(), std::min<size_t>(n + 1, kKeptCorruptBackups));
    }
    auto kept = backups(dir.path());
    std::string oldest, newest, legacy;
    ASSERT_TRUE(readFile(dir.file(kept.front()), &oldest));
    ASSERT_TRUE(readFile(dir.file(kept.back()), &newest));
    EXPECT_EQ(oldest, "{\"save\": \"run 0\"");
    EXPECT_EQ(newest, "{\"save\": \"run " + std::to_string(loads - 1) + "\"");
    ASSERT_TRUE(readFile(dir.file("settings.json.corrupt"), &legacy));
    EXPECT_EQ(legacy, "an older version's backup");
}

// Every generation the writer flushes is self-consistent: "gen" and a blob derived from it.
std::string blobFor(int gen) { return std::string(50000 + gen % 7 * 1000, static_cast<char>('a' + gen % 26)); }

TEST_F(SettingsTest, AFlushKilledAtARandomPointLeavesTheOldOrTheNewFile) {
    std::string path = dir.file("settings.json");
    {
        FileSettings first(path);
        first.setInt("gen", 0);
        first.setString("blob", blobFor(0));
        first.flush();
    }
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay_us(0, 15000);
    int last_gen = 0;
    for (int round = 0; round < 50; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileSettings writer(path);
            for (int gen = writer.getInt("gen") + 1;; ++gen) {
                writer.setInt("gen", gen);
                writer.setString("blob", blobFor(gen));
                writer.flush();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        FileSettings reader(path);
        ASSERT_FALSE(reader.loadedCorrupt()) << "round " << round;
        int gen = reader.getInt("gen", -1);
        ASSERT_GE(gen, last_gen) << "round " << round;
        ASSERT_EQ(reader.getString("blob"), blobFor(gen)) << "round " << round;
        last_gen = gen;
    }
    EXPECT_GT(last_gen, 0);  // the writers did get flushes through
    // the killed writes' temporary files go once the folder is ours alone
    FileSettings(path).removeLeftovers();
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"settings.json"});
}

// Two processes flushing one file at once (two copies of the game on one folder): each write
// has its own temporary file, so every load sees one whole generation of one writer.
TEST_F(SettingsTest, TwoProcessesFlushingAtOnceNeverLeaveATornFile) {
    std::string path = dir.file("settings.json");
    {
        FileSettings first(path);
        first.setInt("gen", 0);
        first.setString("blob", blobFor(0));
        first.flush();
    }
    pid_t writers[2];
    for (pid_t& writer : writers) {
        writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            FileSettings store(path);
            for (int gen = 1;; ++gen) {
                store.setInt("gen", gen);
                store.setString("blob", blobFor(gen));
                store.flush();
            }
        }
    }
    int loads = 0, torn = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        // read as the next start would, without moving anything aside
        std::string text;
        Json::Value root;
        ++loads;
        if (!readFile(path, &text) || !Json::Reader().parse(text, root) ||
            root["blob"].asString() != blobFor(root["gen"].asInt()))
            ++torn;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (pid_t writer : writers) {
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    EXPECT_EQ(torn, 0) << "of " << loads << " loads";
    EXPECT_GT(FileSettings(path).getInt("gen"), 0);
}

TEST_F(SettingsTest, DefaultDirectoryFollowsOverrideThenEnvironment) {
    auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return std::pair<std::string, bool>(v ? v : "", v != nullptr);
    };
    auto save = keep("HALCYRA_SAVE_DIR"), xdg = keep("XDG_DATA_HOME"), home = keep("HOME");
    setenv("HALCYRA_SAVE_DIR", "/saves", 1);
    setenv("XDG_DATA_HOME", "/xdg", 1);
    setenv("HOME", "/home/pilot", 1);
    EXPECT_EQ(FileSettings::defaultDirectory("/flag"), "/flag");
    EXPECT_EQ(FileSettings::defaultDirectory(), "/saves");
    unsetenv("HALCYRA_SAVE_DIR");
    EXPECT_EQ(FileSettings::defaultDirectory(), "/xdg/halcyra");
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(FileSettings::defaultDirectory(), "/home/pilot/.local/share/halcyra");
    auto restore = [](const char* name, const std::pair<std::string, bool>& v) {
        if (v.second)
            setenv(name, v.first.c_str(), 1);
        else
            unsetenv(name);
    };
    restore("HALCYRA_SAVE_DIR", save);
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}

}  // namespace
