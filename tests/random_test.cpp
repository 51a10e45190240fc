/*
 * Checks that random draws and string hashes repeat exactly, so a seed or a saved position brings
 * the same values again. Tests of DRandom itself share the instance from getInstance(), so its
 * seed and its lock outlive the test that set them. getRand and the engine from gameplay() move
 * the gameplay stream, while getIRand and getUniform leave it alone. The death test builds on that
 * split: CosmeticScope marks a block, and with the lock on a gameplay draw inside it aborts. The
 * hash tests compare with fixed reference numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <set>
#include <vector>

#include "world/CLibraryRandom.h"
#include "world/CosmeticScope.h"
#include "world/DRandom.h"
#include "world/StringHash.h"

TEST(DRandom, SameSeedReplaysGameplayWhateverTheCosmeticDraws) {
    auto random = DRandom::getInstance();
    random->seed(1234);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(random->getRand(0, 1000000));

    random->seed(1234);
    std::vector<int> second;
    for (int i = 0; i < 50; ++i) {
        // Three draws of the other kind go with each gameplay draw, 150 in all. If they shared its
        // stream, the second value of this pass would already differ from the first pass.
        random->getIRand(0, 100);
        random->getUniform(0.0f, 6.28f);
        second.push_back(random->getRand(0, 1000000));
        random->getIRand(-5, 5);
    }
    EXPECT_EQ(first, second);
}

TEST(DRandom, NegativeSeedIsItsUnsignedPattern) {
    auto random = DRandom::getInstance();
    random->seed(-7);
    // One value comes from each stream, because seed() has to set both.
    int a = random->getRand(0, 1 << 30), ca = random->getIRand(0, 1 << 30);
    random->seed(static_cast<int>(static_cast<unsigned>(-7)));
    EXPECT_EQ(a, random->getRand(0, 1 << 30));
    EXPECT_EQ(ca, random->getIRand(0, 1 << 30));
    // and a different seed gives a different stream
    random->seed(7);
    EXPECT_NE(a, random->getRand(0, 1 << 30));
}

TEST(DRandom, RangesAreClosed) {
    auto random = DRandom::getInstance();
    random->seed(99);
    std::set<int> seen;
    // Comparing the whole set checks two things at once: nothing falls outside 1 to 3, and both
    // ends are reached.
    for (int i = 0; i < 200; ++i) seen.insert(random->getRand(1, 3));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
    for (int a : {-3, 0, 17}) {
        EXPECT_EQ(random->getIRand(a, a), a);
        EXPECT_EQ(random->getRand(a, a), a);
    }
    for (int i = 0; i < 100; ++i) {
        float u = random->getUniform(2.0f, 3.0f);
        EXPECT_GE(u, 2.0f);
        // Unlike the integer ranges, the float range leaves its upper end out.
        EXPECT_LT(u, 3.0f);
    }
}

// What a replay needs: the position of both streams and of the C library's generator, taken and
// put back, continues every kind of draw exactly where it was.
TEST(DRandom, ARestoredStateContinuesEveryDrawWhereItWas) {
    auto random = DRandom::getInstance();
    random->seed(2024);
    // Moves all three generators off their starting points, so the state saved below is a position
    // in mid-stream and not just a seed.
    for (int i = 0; i < 37; ++i) random->getRand(0, 9), random->getUniform(0, 1), lrand48();
    auto draws = [random] {
        std::vector<double> out;
        std::vector<int> items(20);
        std::iota(items.begin(), items.end(), 0);
        // The library decides how many words a shuffle takes, so the engine itself has to be back
        // in place, not just the results of getRand.
        std::shuffle(items.begin(), items.end(), random->gameplay());
        out.insert(out.end(), items.begin(), items.end());
        for (int i = 0; i < 10; ++i) {
            out.push_back(random->getRand(0, 1 << 30));
            out.push_back(random->getIRand(0, 1 << 30));
            out.push_back(random->getUniform(-1, 1));
            out.push_back(static_cast<double>(lrand48()));
        }
        return out;
    };
    DRandom::State saved = random->state();
    EXPECT_EQ(saved.gameplay.seed, 2024u);
    std::vector<double> first = draws();
    // Shows that the draws moved the state; otherwise the equality after the restore would prove
    // nothing.
    EXPECT_NE(random->state(), saved);
    // Puts both streams and the C library's generator somewhere else, so restore() has to bring
    // back all three.
    random->seed(1);
    c_library_random::restore({1, 2, 3});
    random->restore(saved);
    // Compared before draws() is called again, since that call moves the state on.
    EXPECT_EQ(random->state(), saved);
    EXPECT_EQ(draws(), first);
}

// The standard's check of MT19937: from the default seed, the 10000th word is 4123659995.
TEST(DRandom, AStreamPositionIsItsSeedAndTheWordsDrawnSince) {
    RandomStream stream;
    // With 9999 words counted as drawn, the next one is the 10000th.
    stream.restore({5489, 9999});
    EXPECT_EQ(stream(), 4123659995u);
    EXPECT_EQ(stream.position(), (RandomStream::Position{5489, 10000}));
    // Reaches the same place by drawing word after word, so restoring a position must equal
    // seeding and then discarding.
    stream.seed(5489);
    for (int i = 0; i < 9999; ++i) stream();
    EXPECT_EQ(stream(), 4123659995u);
}

TEST(DRandom, ReadingTheCLibraryGeneratorLeavesItWhereItWas) {
    c_library_random::restore({0x1234, 0x5678, 0x9abc});
    long expected[3] = {lrand48(), lrand48(), lrand48()};
    c_library_random::restore({0x1234, 0x5678, 0x9abc});
    // If read() moved the generator by one, the loop below would get expected[1] where it wants
    // expected[0].
    EXPECT_EQ(c_library_random::read(), (c_library_random::State{0x1234, 0x5678, 0x9abc}));
    for (long value : expected) EXPECT_EQ(lrand48(), value);
}

namespace {
// Stand-ins for effect code that wrongly draws from the gameplay stream.
void spark_colour_from_the_gameplay_stream() {
    // The scope lasts until the function returns, so the draw below falls inside it.
    CosmeticScope cosmetic;
    DRandom::getInstance()->getRand(0, 255);
}
void star_shuffle_with_the_gameplay_stream() {
    CosmeticScope cosmetic;
    std::vector<int> items{1, 2, 3};
    // std::shuffle does the drawing, yet the abort message is expected to name this function.
    std::shuffle(items.begin(), items.end(), DRandom::getInstance()->gameplay());
}
}  // namespace

TEST(DRandomDeathTest, AGameplayDrawInsideCosmeticCodeAbortsNamingTheFunction) {
    // In this style the child process starts the test program afresh and runs this test from its
    // top, so the lock set below is on in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DRandom::getInstance()->lock_gameplay_in_cosmetic_code(true);
    EXPECT_DEATH(spark_colour_from_the_gameplay_stream(),
                 "gameplay random draw inside cosmetic code, by void \\{anonymous\\}::"
                 "spark_colour_from_the_gameplay_stream\\(\\)");
    EXPECT_DEATH(star_shuffle_with_the_gameplay_stream(), "by .*star_shuffle_with_the_gameplay_stream");
    EXPECT_DEATH(
        {
            CosmeticScope outer;
            { CosmeticScope inner; }
            DRandom::getInstance()->getRand(0, 1);
        },
        "gameplay random draw inside cosmetic code")
        << "leaving an inner scope still leaves the outer one";
}

TEST(DRandom, CosmeticDrawsInsideCosmeticCodeAndGameplayDrawsOutsideItAreFine) {
    auto random = DRandom::getInstance();
    random->lock_gameplay_in_cosmetic_code(true);
    {
        CosmeticScope cosmetic;
        random->getIRand(0, 10);
        random->getUniform(0, 1);
    }
    // Read after the cosmetic draws, so the one getRand below accounts for the whole difference.
    auto before = random->state().gameplay.draws;
    random->getRand(0, 10);
    EXPECT_EQ(random->state().gameplay.draws, before + 1);
    random->lock_gameplay_in_cosmetic_code(false);
    CosmeticScope cosmetic;
    random->getRand(0, 10);  // unlocked, as in the game itself: nothing stops
    // The instance is shared, so leaving it unlocked would carry over to later tests in the same
    // process.
    random->lock_gameplay_in_cosmetic_code(true);
}

// SMHasher's verification of 32-bit MurmurHash2: keys 0..255 bytes long hashed with seeds
// 256 - length, the 1024 result bytes hashed once more with seed 0.
TEST(StringHash, MatchesTheMurmurHash2ReferenceVerification) {
    uint8_t key[256];
    uint8_t hashes[1024];
    // At step i the key holds the bytes 0 to i - 1: key[i] is written already, but the length i
    // leaves it out until the next step.
    for (int i = 0; i < 256; ++i) {
        key[i] = static_cast<uint8_t>(i);
        uint32_t h = murmur_hash2(key, i, 256 - i);
        // Low byte first whatever the machine's own order: 0x11223344 is stored as 44 33 22 11.
        for (int b = 0; b < 4; ++b) hashes[i * 4 + b] = static_cast<uint8_t>(h >> (8 * b));
    }
    EXPECT_EQ(murmur_hash2(hashes, sizeof hashes, 0), 0x27864C1Eu);
}

// Values of the 32-bit standard-library string hash (MurmurHash2, seed 0xc70f6907).
TEST(StringHash, DailyKeysHashLikeThe32BitStandardLibrary) {
    struct Case {
        const char* text;
        uint32_t hash;
    };
    // The numbers are written out because std::hash may give others on a 64-bit build. The lengths
    // 0, 1, 10 and 15 leave 0, 1, 2 and 3 bytes after the last whole four-byte word, so each tail
    // case of the hash is covered.
    for (auto c :
         {Case{"", 3990065800u}, Case{"a", 2167009006u}, Case{"2026-12-23", 739894971u},
          Case{"2026-12-23-1000", 1650229129u}, Case{"The quick brown fox jumps over the lazy dog", 2562328456u}})
        EXPECT_EQ(string_hash(c.text), c.hash) << c.text;
}
