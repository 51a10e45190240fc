// Waves in the running game: the end of a wave reaches the scene node, which starts the next.
#include <string>

#include "engine/Platform.h"
#include "formations/PathCatalogue.h"
#include "formations/PathType.h"
#include "formations/Wave.h"
#include "game_fixture.h"

namespace {

struct WaveFlow : GameFixture {
    // The catalogue holds only the named formations of the fixture file.
    void use_only(const std::vector<std::string>& names) {
        std::vector<std::shared_ptr<PathType>> all;
        load_path_catalogue(std::string(HALCYRA_SOURCE_ROOT) + "/tests/fixtures/paths/flights.json", all);
        level->path_types.clear();
        for (auto& type : all) {
            if (std::find(names.begin(), names.end(), type->name) == names.end()) continue;
            type->index = static_cast<int>(level->path_types.size());
            level->path_types.push_back(type);
        }
        level->path_type_count = static_cast<int>(level->path_types.size());
        engine::settings().setInt("seen_tutorial", 1);  // no quick help over the first wave
    }
};

TEST_F(WaveFlow, FinishedWaveStartsTheNextOne) {
    use_only({"Through", "Finale"});
    play_with_player();
    node->nextWave(true);
    ASSERT_EQ(level->wave_id, 1);
    auto first = level->wave;
    ASSERT_NE(first->path, nullptr);

    for (int f = 0; f < 60 * 20 && level->wave == first; ++f) session.frames(1);
    EXPECT_NE(level->wave, first) << "the wave never reported its end";
    EXPECT_GT(level->wave_id, 1);
    EXPECT_EQ(node->state(), STATE_PLAYING);
}

TEST_F(WaveFlow, WavesWithoutAFormationEndAtOnceAndTheStageGoesOn) {
    use_only({"Late"});  // nothing a first stage may fly
    play_with_player();
    node->nextWave(true);
    EXPECT_EQ(level->wave->path, nullptr);
    EXPECT_TRUE(session.logged("No formation for wave 1 (kind 0)"));

    for (int f = 0; f < 10 && node->state() == STATE_PLAYING; ++f) session.frames(1);
    EXPECT_EQ(node->state(), STATE_STAGE_CLEAR) << "each empty wave ends on its first frame, so the stage does";
    EXPECT_TRUE(session.logged("(kind 1)")) << "the stage's last wave found no finale either";
}

}  // namespace
