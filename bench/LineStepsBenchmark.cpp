// Throughput of the two line steps, fed as the run feeds them: sequence lines of NCBI's layout
// straight from a buffer into the output.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "LineSteps.h"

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

void StepLines(benchmark::State& state, TExtractionMethod method) {
    const std::string text = SequenceLines();
    std::vector<std::string_view> lines;
    for (std::size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos;
         begin = end + 1) {
        lines.push_back(std::string_view(text).substr(begin, end - begin));
    }
    std::vector<char> output(TSequenceStep::Room(text.size()));
    TSequenceStep step(method, {});
    for (auto _ : state) {
        char* out = output.data();
        for (const std::string_view line : lines) {
            step.Feed(line, out);
            benchmark::DoNotOptimize(step.EndLine(out));
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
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
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK_CAPTURE(StepLines, column, emNcbiOptimized);
BENCHMARK_CAPTURE(StepLines, filter, emIntelligent);
BENCHMARK_CAPTURE(StepLongLine, column, emNcbiOptimized);
BENCHMARK_CAPTURE(StepLongLine, filter, emIntelligent);
