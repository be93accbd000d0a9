// Fuzzes whole runs: arbitrary source bytes in a temporary folder, run with several read and
// write block sizes by both methods. Every run must leave exactly what the plain restatement of
// the rules predicts (the same error, the same target bytes, no target after a searching-phase
// error), so no outcome may depend on where a block boundary falls; the source stays unchanged.
// A run of every record, from the bytes as they are and compressed in every format (gzip, xz,
// bzip2, zstd), must give each record's chain as the restatement splits the source into records.
//
// Input: the source file's bytes; a record file is a valid input. Its first byte also picks an
// extra parameter set for the column method.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "Compressed.h"
#include "FuzzCheck.h"
#include "NaiveRules.h"
#include "RunOutcome.h"
#include "io/Inflaters.h"
#include "run/ExtractionRun.h"
#include "run/RecordSinks.h"

namespace {

using fuzzcheck::Expect;
using fuzzcheck::ExpectEqual;
using fuzzcheck::HoldsAnyOf;

// Ordinary layouts, edges of the 32-bit wrap, a period of 1 and -1, and texts that fail.
const TColumnParameters kParameterSets[] = {
    {"0", "10", "1"},
    {"-3", "5", "2"},
    {"10", "0", "0"},
    {"10", "2147483647", "1"},
    {"2147483647", "1", "1"},
    {"-2147483648", "10", "1"},
    {"10", "abc", "1"},
    {"x", "10", "1"},
    {" $A", "x5", "0X1"},
    {"12", "$7FFFFFFF", "$7FFFFFFF"},
    {"5", "1", "0"},
    {"1", "3", "-4"},
    {"-2147483647", "-2147483648", "-1"},
};

// The last two with the run's stages (reading and writing on threads of their own), which must
// change nothing.
const TRunBuffers kBlockSizes[] = {{1, 1}, {3, 3},           {64, 64},          {7, 1 << 20},
                                   {},     {3, 3, sgAlways}, {64, 64, sgAlways}};

class TScratchFolder {
  public:
    TScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/run-fuzzer-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~TScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    std::string PathOf(std::string_view name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Each run starts without a target, so that whether it created one shows.
TRunOutcome RunOnce(const TExtractionRequest& request, const TRunBuffers& buffers) {
    std::filesystem::remove(request.TargetPath);
    return RunAndCollect(request, buffers);
}

void CheckRuns(const TExtractionRequest& request, std::string_view source) {
    const std::string name = request.Method == emNcbiOptimized ? "column method"
                             : request.Method == emIntelligent ? "filter"
                                                               : "record layout";
    const TRunOutcome expected = naive::RunExtraction(request.Method, source, request.Parameters);
    for (const TRunBuffers& buffers : kBlockSizes) {
        const TRunOutcome actual = RunOnce(request, buffers);
        const std::string what =
            name + " (" + request.Parameters.Indentation + ", " + request.Parameters.BlockLength +
            ", " + request.Parameters.BlockSeparation + "), blocks " +
            std::to_string(buffers.ReadBlock) + "/" + std::to_string(buffers.WriteBlock);
        Expect(!HoldsAnyOf(actual.Target, "\r\n"), what + ": no CR or LF in the target");
        if (request.Method != emNcbiOptimized) {
            Expect(!HoldsAnyOf(actual.Target, " 0123456789"), what + ": no space or digit left");
        }
        ExpectEqual(actual.Error, expected.Error, what + ": error");
        Expect(actual.TargetExists == expected.TargetExists, what + ": whether the target exists");
        ExpectEqual(actual.Target, expected.Target, what + ": target");
    }
}

// Every record into a chain file of its own, from the source as stored or compressed.
// The bytes as they are are not decompressed: an input may begin with gzip's magic number.
naive::TRecordsOutcome RunAllRecordsOnce(const TScratchFolder& folder, const std::string& source,
                                         bool compressed, const TExtractionRequest& request,
                                         const TRunBuffers& buffers) {
    std::vector<std::string> names;
    TChainFilesSink sink(
        [&](const TRecordInfo& record, const TOpenSource& /*source*/) {
            names.push_back(folder.PathOf("record-" + std::to_string(record.Number) + ".ptn"));
            std::filesystem::remove(names.back());
            return names.back();
        },
        cfFileEachRecord);
    TRunSettings settings;
    settings.Method = request.Method;
    settings.Parameters = request.Parameters;
    settings.Buffers = buffers;
    settings.AllRecords = true;
    if (compressed) settings.Decompressor = MakeInflater;
    naive::TRecordsOutcome outcome;
    TRunSummary summary;
    try {
        RunExtraction(source, sink, settings, summary);
    } catch (...) {
        outcome.Error = DescribeCurrentError();
    }
    for (const std::string& name : names) outcome.Chains.push_back(ReadWholeFile(name));
    Expect(summary.Records == names.size(), "the summary counts every record begun");
    return outcome;
}

void CheckAllRecords(const TScratchFolder& folder, const TExtractionRequest& request,
                     std::string_view source) {
    const naive::TRecordsOutcome expected =
        naive::RunAllRecords(request.Method, source, request.Parameters);
    std::vector<std::string> stored = {request.SourcePath};
    for (const TCompression format : kCompressedFormats) {
        stored.push_back(folder.PathOf("record" + std::string(NameEnding(format))));
        std::ofstream(stored.back(), std::ios::binary | std::ios::trunc)
            << CompressedMember(format, source);
    }
    for (const TRunBuffers& buffers : kBlockSizes) {
        for (std::size_t file = 0; file < stored.size(); ++file) {
            const bool compressed = file > 0;
            const naive::TRecordsOutcome actual =
                RunAllRecordsOnce(folder, stored[file], compressed, request, buffers);
            const std::string what =
                "all records" +
                (compressed ? ", " + std::string(FormatName(kCompressedFormats[file - 1]))
                            : std::string()) +
                ", blocks " + std::to_string(buffers.ReadBlock);
            ExpectEqual(actual.Error, expected.Error, what + ": error");
            Expect(actual.Chains.size() == expected.Chains.size(), what + ": number of records");
            for (std::size_t index = 0; index < expected.Chains.size(); ++index) {
                ExpectEqual(actual.Chains[index], expected.Chains[index],
                            what + ": record " + std::to_string(index + 1));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TScratchFolder folder;
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    const std::string sourcePath = folder.PathOf("record");
    std::ofstream(sourcePath, std::ios::binary | std::ios::trunc)
        .write(source.data(), static_cast<std::streamsize>(source.size()));

    TExtractionRequest request;
    request.SourcePath = sourcePath;
    request.TargetPath = folder.PathOf("chain.ptn");
    for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent, emAuto}) {
        request.Method = method;
        CheckRuns(request, source);
        CheckAllRecords(folder, request, source);
    }
    if (size > 0) {
        request.Method = emNcbiOptimized;
        request.Parameters = kParameterSets[data[0] % std::size(kParameterSets)];
        CheckRuns(request, source);
    }
    ExpectEqual(ReadWholeFile(sourcePath), source, "the source after the runs");
    return 0;
}
