// Throughput of the two line steps, fed as the run feeds them: blocks of NCBI sequence lines
// straight from the buffer into the output, and a long line in one piece.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ExtractionMethods.h"

namespace {

// One megabyte of sequence lines: a number right-aligned in nine columns, then six blocks of ten.
std::string SequenceLines() {
    std::string text;
    const std::string_view residues =
        "gatcctccatatacaacggtatctccacctcaggtttagatctcaacaacggaaccattg";
    for (int first = 1; text.size() < (1u << 20); first += 60) {
        std::string number = std::to_string(first);
        text.append(9 - number.size(), ' ').append(number);
        for (std::size_t block = 0; block < 6; ++block) {
            text.append(" ").append(residues.substr(block * 10, 10));
        }
        text.push_back('\n');
    }
    return text;
}

// Whole lines straight from the read buffer, as the run hands them over: one run of lines.
void StepLines(benchmark::State& state, TExtractionMethod method) {
    std::string text = SequenceLines();
    const std::size_t size = text.size();
    text.append(kOverrun, '\0');
    const std::string_view runs[] = {{text.data(), size}};
    std::vector<char> output(TSequenceStep::LinesRoom(runs));
    TSequenceStep step(method, {});
    for (auto _ : state) {
        char* out = output.data();
        benchmark::DoNotOptimize(step.FeedLines(runs, out));
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// A line of a megabyte without a break, as a record saved without line ends is.
void StepLongLine(benchmark::State& state, TExtractionMethod method) {
    std::string text = SequenceLines();
    std::erase(text, '\n');
    std::vector<char> output(TSequenceStep::Room(text.size()));
    TSequenceStep step(method, {});
    for (auto _ : state) {
        char* out = output.data();
        step.Feed(text, out);
        benchmark::DoNotOptimize(step.EndLine(out));
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

}  // namespace

BENCHMARK_CAPTURE(StepLines, column, emNcbiOptimized);
BENCHMARK_CAPTURE(StepLines, filter, emIntelligent);
BENCHMARK_CAPTURE(StepLongLine, column, emNcbiOptimized);
BENCHMARK_CAPTURE(StepLongLine, filter, emIntelligent);
