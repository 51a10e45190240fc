// Label layout of text a server may send: one long word, many short words, and a score table
// whose names are far wider than its column. Complexity() fits the growth: wrapping is linear.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Files.h"
#include "engine/Label.h"
#include "engine/Platform.h"

namespace {

std::shared_ptr<engine::Label> menuLabel() {
    engine::files().setSearchPaths({HALCYRA_SOURCE_ROOT "/assets"});
    return engine::Label::createWithBMFont("fonts/pressstart-small.fnt", "", engine::TextHAlignment::Left, 460);
}

void layOut(benchmark::State& state, const std::string& text) {
    auto label = menuLabel();
    label->setString(text);
    state.counters["lines"] = static_cast<double>(label->lineCount());
    label->setString("");
    for (auto _ : state) {
        label->setString(text);
        benchmark::DoNotOptimize(label->glyphs().data());
        label->setString("");
    }
    state.SetComplexityN(state.range(0));
}

void BM_WrapOneLongWord(benchmark::State& state) {
    layOut(state, std::string(static_cast<size_t>(state.range(0)), 'W'));
}
BENCHMARK(BM_WrapOneLongWord)->RangeMultiplier(2)->Range(12500, 200000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_WrapShortWords(benchmark::State& state) {
    std::string text;
    while (text.size() < static_cast<size_t>(state.range(0))) text += "PILOT ";
    layOut(state, text);
}
BENCHMARK(BM_WrapShortWords)->RangeMultiplier(2)->Range(12500, 200000)->Complexity()->Unit(benchmark::kMillisecond);

// 100 rows in the table's font and width, each name range(0) characters long.
void BM_ScoreTableOfLongNames(benchmark::State& state) {
    engine::files().setSearchPaths({HALCYRA_SOURCE_ROOT "/assets"});
    auto label = engine::Label::createWithBMFont("fonts/pressstart2p-small.fnt", "", engine::TextHAlignment::Left, 380);
    std::string table;
    for (int r = 1; r <= 100; ++r)
        table +=
            std::to_string(r) + "  " + std::string(static_cast<size_t>(state.range(0)), 'N') + "  0001  0000001000\n\n";
    for (auto _ : state) {
        label->setString(table);
        benchmark::DoNotOptimize(label->glyphs().data());
        label->setString("");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScoreTableOfLongNames)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
