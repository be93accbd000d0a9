// Throughput of the two line steps, fed as the run feeds them: blocks of NCBI sequence lines
// straight from the buffer into the output, the runs of single lines that a CR LF file gives,
// and a long line in one piece; and of the reader on a file of LF and of CR LF lines.
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "io/FileHandle.h"
#include "io/LineReader.h"
#include "io/SourceStream.h"
#include "methods/ExtractionMethods.h"
#include "run/ExtractionRun.h"

namespace {

// One megabyte of sequence lines: a number right-aligned in nine columns, then six blocks of ten.
std::string SequenceLines(std::string_view lineEnd = "\n") {
    std::string text;
    const std::string_view residues =
        "gatcctccatatacaacggtatctccacctcaggtttagatctcaacaacggaaccattg";
    for (int first = 1; text.size() < (1u << 20); first += 60) {
        std::string number = std::to_string(first);
        text.append(9 - number.size(), ' ').append(number);
        for (std::size_t block = 0; block < 6; ++block) {
            text.append(" ").append(residues.substr(block * 10, 10));
        }
        text.append(lineEnd);
    }
    return text;
}

// Times the step on `runs`, `size` bytes of text in all.
void FeedLines(benchmark::State& state, TExtractionMethod method,
               std::span<const std::string_view> runs, std::size_t size) {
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

// Whole lines straight from the read buffer, as the run hands them over: one run of lines.
void StepLines(benchmark::State& state, TExtractionMethod method) {
    std::string text = SequenceLines();
    const std::size_t size = text.size();
    text.append(kOverrun, '\0');
    const std::string_view runs[] = {{text.data(), size}};
    FeedLines(state, method, runs, size);
}

// The lines of a CR LF file as the reader hands them over: each line a run of its own, its CR
// turned into its LF, and the LF after it between it and the next.
void StepCrLfLines(benchmark::State& state, TExtractionMethod method) {
    std::string text = SequenceLines("\n\n");
    const std::size_t size = text.size();
    text.append(kOverrun, '\0');
    std::vector<std::string_view> runs;
    for (std::size_t start = 0; start < size;) {
        const std::size_t lineFeed = text.find('\n', start);
        runs.emplace_back(text.data() + start, lineFeed + 1 - start);
        start = lineFeed + 2;
    }
    FeedLines(state, method, runs, size);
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

// The reader over a file of 64 MiB of sequence lines, as the run reads them: whole lines
// wherever it has them, pieces otherwise. The file is written once, before the timed loop, and
// read from the page cache.
void ReadLines(benchmark::State& state, std::string_view lineEnd) {
    const std::string lines = SequenceLines(lineEnd);
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("ravelind-read-" + std::to_string(::getpid()) + ".gb");
    {
        std::ofstream file(path, std::ios::binary);
        for (int copy = 0; copy < 64; ++copy) {
            file.write(lines.data(), static_cast<std::streamsize>(lines.size()));
        }
    }
    std::size_t lineCount = 0;
    for (auto _ : state) {
        const TFileHandle source(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        TSourceStream stream(source, TRunBuffers{}.ReadBlock, nullptr);
        TLineReader reader(stream, TRunBuffers{}.ReadBlock);
        std::span<const std::string_view> runs;
        TLinePiece piece;
        while (true) {
            if (reader.NextLines(runs)) {
                lineCount += runs.size();
            } else if (!reader.Next(piece)) {
                break;
            }
        }
        benchmark::DoNotOptimize(lineCount);
    }
    state.SetBytesProcessed(state.iterations() * 64 * static_cast<std::int64_t>(lines.size()));
    std::filesystem::remove(path);
}

}  // namespace

BENCHMARK_CAPTURE(StepLines, column, emNcbiOptimized);
BENCHMARK_CAPTURE(StepLines, filter, emIntelligent);
BENCHMARK_CAPTURE(StepCrLfLines, column, emNcbiOptimized);
BENCHMARK_CAPTURE(StepCrLfLines, filter, emIntelligent);
BENCHMARK_CAPTURE(StepLongLine, column, emNcbiOptimized);
BENCHMARK_CAPTURE(StepLongLine, filter, emIntelligent);
BENCHMARK_CAPTURE(ReadLines, lf, "\n");
BENCHMARK_CAPTURE(ReadLines, crlf, "\r\n");
