// The record of the files a batch wrote: found again after its hashes were sorted and merged in
// runs, whichever source asks.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "WrittenTargets.h"

namespace {

std::string NameOf(int file) { return std::string("r").append(std::to_string(file)) += ".ptn"; }

class WrittenTargetsTest : public TempFolder {};

// More files than two runs of the unsorted tail hold (4,096 each), so that a run is merged into
// hashes sorted before: every file is still known as the first source's, and a file no source
// wrote is not.
TEST_F(WrittenTargetsTest, EveryFileIsFoundAfterRunsOfHashesAreMerged) {
    constexpr int kFiles = 9000;
    TWrittenTargets written;
    for (int file = 0; file < kFiles; ++file) {
        const std::string path = Write(NameOf(file), "");
        written.Add(TNamedFile{path}, 0);
    }
    // A later source asks, as a batch's next source does before each of its records.
    int missed = 0;
    for (int file = 0; file < kFiles; ++file) {
        const auto writer = written.WriterOf(TNamedFile{PathOf(NameOf(file))});
        if (!writer || *writer != 0) ++missed;
    }
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(written.WriterOf(TNamedFile{Write("other.ptn", "")}), std::nullopt);
    // The second source's own files are its own, the first's still the first's.
    written.Add(TNamedFile{PathOf("other.ptn")}, 1);
    EXPECT_EQ(written.WriterOf(TNamedFile{PathOf("other.ptn")}), 1U);
    EXPECT_EQ(written.WriterOf(TNamedFile{PathOf("r0.ptn")}), 0U);
    EXPECT_EQ(written.WriterOf(TNamedFile{PathOf("r8999.ptn")}), 0U);
}

}  // namespace
