#include <gtest/gtest.h>

#include <set>
#include <vector>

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
    for (int i = 0; i < 200; ++i) seen.insert(random->getRand(1, 3));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
    for (int a : {-3, 0, 17}) {
        EXPECT_EQ(random->getIRand(a, a), a);
        EXPECT_EQ(random->getRand(a, a), a);
    }
    for (int i = 0; i < 100; ++i) {
        float u = random->getUniform(2.0f, 3.0f);
        EXPECT_GE(u, 2.0f);
        EXPECT_LT(u, 3.0f);
    }
}

// SMHasher's verification of 32-bit MurmurHash2: keys 0..255 bytes long hashed with seeds
// 256 - length, the 1024 result bytes hashed once more with seed 0.
TEST(StringHash, MatchesTheMurmurHash2ReferenceVerification) {
    uint8_t key[256];
    uint8_t hashes[1024];
    for (int i = 0; i < 256; ++i) {
        key[i] = static_cast<uint8_t>(i);
        uint32_t h = murmur_hash2(key, i, 256 - i);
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
    for (auto c :
         {Case{"", 3990065800u}, Case{"a", 2167009006u}, Case{"2026-12-23", 739894971u},
          Case{"2026-12-23-1000", 1650229129u}, Case{"The quick brown fox jumps over the lazy dog", 2562328456u}})
        EXPECT_EQ(string_hash(c.text), c.hash) << c.text;
}
