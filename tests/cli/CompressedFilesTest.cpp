// Compressed sources and targets of every format through ravelind-extract: a source is told by
// its magic number and its format's ending leaves the names made of it, damage is an error; a
// target is written in the format its name ends in, and what it decompresses to is what the
// plain target holds, also when its blocks are compressed on several threads, when an entry is
// refused part-way and when the file-size limit cuts it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliTest.h"
#include "Compressed.h"
#include "Gzip.h"
#include "ProgramRun.h"
#include "Records.h"
#include "TempFolder.h"

namespace {

// Two small records and a large one, in one file.
std::string Records() {
    return std::string(kSmallRecord) + "LOCUS       LARGE\n" + LongRecord(300).Record +
           std::string(kOtherRecord);
}

// A record of `lines` lines of 60 letters that do not repeat, so that compressed it stays large.
std::string VariedRecord(const std::string& name, int lines, std::uint32_t seed) {
    std::string record = "LOCUS       " + name + "\nORIGIN\n";
    std::uint32_t state = seed;
    for (int line = 0; line < lines; ++line) {
        for (int letter = 0; letter < 60; ++letter) {
            state = state * 1103515245 + 12345;
            record += "acgt"[(state >> 16) % 4];
        }
        record += '\n';
    }
    return record + "//\n";
}

class CompressedFilesTest : public TCliTest {
  protected:
    // What `arguments` write to standard output, from an uncompressed run.
    std::string PlainOutput(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-o", "-"});
        const TProgramResult result = Extract(arguments);
        EXPECT_EQ(result.ExitStatus, 0) << result.Errors;
        return result.Output;
    }
};

TEST_F(CompressedFilesTest, SourcesOfEveryFormat) {
    const std::string text = Records();
    Write("plain.gb", text);
    const std::string first = PlainOutput({"plain.gb"});
    const std::string fasta = PlainOutput({"-a", "-f", "plain.gb"});
    for (const TCompression format : kCompressedFormats) {
        SCOPED_TRACE(FormatName(format));
        const std::string ending(NameEnding(format));
        const std::string name = "src.gb" + ending;
        // One member, and a member a record, as tools that append write them.
        const std::string members = CompressedMember(format, kSmallRecord) +
                                    CompressedMember(format, text.substr(kSmallRecord.size()));
        for (const std::string& stored : {CompressedMember(format, text), members}) {
            Write(name, stored);
            // The name is made without the format's ending: src.ptn, src.ID.ptn, src.fasta.
            EXPECT_EQ(Extract({name}).ExitStatus, 0);
            EXPECT_EQ(Read(PathOf("src.ptn")), first);
            std::filesystem::create_directory(PathOf("records"));
            EXPECT_EQ(Extract({"-a", "-d", "records", name}).ExitStatus, 0);
            EXPECT_EQ(Read(PathOf("records/src.SMALL.ptn")), kSmallResidues);
            EXPECT_EQ(Extract({"-a", "-f", name}).ExitStatus, 0);
            EXPECT_EQ(Read(PathOf("src.fasta")), fasta);
            std::filesystem::remove_all(PathOf("records"));
            // From standard input.
            const TProgramResult piped = Extract({"-a", "-f", "-"}, stored);
            EXPECT_EQ(piped.ExitStatus, 0);
            EXPECT_EQ(piped.Output, fasta);
        }
        // A file that only looks compressed by its name keeps its whole name.
        Write("named.gb" + ending, text);
        EXPECT_EQ(Extract({"named.gb" + ending}).ExitStatus, 0);
        EXPECT_EQ(Read(PathOf("named.gb.ptn")), first);
    }
}

// Damage of every kind the format's checks see ends a run of every record with the damage's
// message.
TEST_F(CompressedFilesTest, DamagedSourcesOfEveryFormat) {
    const std::string text = Records();
    for (const TCompression format : kCompressedFormats) {
        const std::string name = "damaged.gb" + std::string(NameEnding(format));
        for (const TDamagedMember& row : DamagedMembersOf(format, text)) {
            SCOPED_TRACE(std::string(FormatName(format)) + ", " + row.Name);
            Write(name, row.Stored);
            const TProgramResult result = Extract({"-a", "-f", "-o", "-", name});
            EXPECT_EQ(result.ExitStatus, 1);
            EXPECT_EQ(result.Errors, Failure(name, kDamaged));
        }
    }
}

// A target is compressed in the format its name ends in, a chain file or a FASTA file of
// several sources; the names made from the sources never are.
TEST_F(CompressedFilesTest, TargetsOfEveryFormat) {
    Write("a.gb", Records());
    Write("b.gb", std::string(kOtherRecord) + std::string(kSmallRecord));
    const std::string chain = PlainOutput({"a.gb"});
    const std::string fasta = PlainOutput({"-a", "-f", "a.gb", "b.gb"});
    for (const TCompression format : kCompressedFormats) {
        SCOPED_TRACE(FormatName(format));
        const std::string ending(NameEnding(format));
        ASSERT_EQ(Extract({"-o", "chain.ptn" + ending, "a.gb"}).ExitStatus, 0);
        const std::string storedChain = Read(PathOf("chain.ptn" + ending));
        EXPECT_EQ(CompressionOf(storedChain.substr(0, kLongestMagic)), format);
        EXPECT_EQ(Decompressed(format, storedChain), chain);
        ASSERT_EQ(Extract({"-a", "-f", "-o", "all.fa" + ending, "a.gb", "b.gb"}).ExitStatus, 0);
        EXPECT_EQ(Decompressed(format, Read(PathOf("all.fa" + ending))), fasta);
    }
    EXPECT_EQ(Extract({"-a", "-f", "a.gb"}).ExitStatus, 0);
    EXPECT_EQ(Read(PathOf("a.fasta")), PlainOutput({"-a", "-f", "a.gb"}));
}

// A FASTA file of many compression blocks, compressed on several threads: the same letters as
// the plain file, a gzip file of one member that `gzip -t` passes.
TEST_F(CompressedFilesTest, ALargeTargetOnSeveralThreads) {
    std::string source;
    for (int copy = 0; copy < 12; ++copy) {
        source += VariedRecord("COPY" + std::to_string(copy), 9000 + copy,
                               static_cast<std::uint32_t>(copy));
    }
    Write("large.gb", source);
    const std::string fasta = PlainOutput({"-a", "-f", "-m", "filter", "large.gb"});
    ASSERT_GT(fasta.size(), std::size_t{6} << 20);
    for (const TCompression format : {cpGzip, cpXz, cpZstd}) {
        SCOPED_TRACE(FormatName(format));
        const std::string target = "large.fa" + std::string(NameEnding(format));
        const TProgramResult result =
            Extract({"-a", "-f", "-m", "filter", "-o", target, "large.gb"});
        ASSERT_EQ(result.ExitStatus, 0) << result.Errors;
        const std::string stored = Read(PathOf(target));
        EXPECT_EQ(Decompressed(format, stored), fasta);
        if (format == cpGzip) {
            EXPECT_EQ(GzipMembers(stored), 1u);
            TProgramStart check;
            check.Arguments = {"-c", "gzip -t large.fa.gz", "sh"};
            check.WorkingFolder = Folder().string();
            const TProgramResult checked = RunProgram("/bin/sh", check);
            EXPECT_EQ(checked.ExitStatus, 0) << checked.Errors;
        }
    }
}

// A refused entry whose beginning was compressed already stays, its line ended, as on a pipe:
// the compressed file holds what standard output holds.
TEST_F(CompressedFilesTest, ARefusedEntryStaysInACompressedTargetAsOnAPipe) {
    TBuiltRecord large = LongRecord(40000);
    large.Record.insert(large.Record.size() - 3, "  2400001 >x\n");
    Write("mixed.gb", std::string(kOtherRecord) + "LOCUS       LARGE\n" + large.Record +
                          std::string(kOtherRecord));
    const std::vector<std::string> options = {"-a", "-f", "-m", "filter", "mixed.gb"};
    // Standard output a pipe, which keeps what went through it.
    TProgramStart start;
    start.Arguments = {"-c", R"("$0" -o - "$@" | cat)", RAVELIND_EXTRACT_PROGRAM};
    start.Arguments.insert(start.Arguments.end(), options.begin(), options.end());
    start.Environment = {"LC_ALL=C"};
    start.WorkingFolder = Folder().string();
    const TProgramResult plain = RunProgram("/bin/sh", start);
    ASSERT_NE(plain.Errors.find("mixed.gb -> standard output: record LARGE"), std::string::npos)
        << plain.Errors;
    ASSERT_GT(plain.Output.size(), std::size_t{1} << 20) << "the entry's beginning went out";
    for (const TCompression format : {cpGzip, cpXz, cpZstd}) {
        SCOPED_TRACE(FormatName(format));
        const std::string target = "all.fa" + std::string(NameEnding(format));
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.begin(), {"-o", target});
        const TProgramResult result = Extract(arguments);
        EXPECT_EQ(result.ExitStatus, 1);
        // The refusal as standard output's, naming the file instead.
        std::string errors = plain.Errors;
        errors.replace(errors.find("standard output"), 15, target);
        EXPECT_EQ(result.Errors, errors);
        EXPECT_EQ(Decompressed(format, Read(PathOf(target))), plain.Output);
    }
}

// The file-size limit cuts a compressed target where it lies, as a plain one: the run fails
// with the limit's error, reported once.
TEST_F(CompressedFilesTest, TheFileSizeLimitCutsACompressedTarget) {
    Write("large.gb", VariedRecord("LARGE", 60000, 99));
    constexpr rlim_t kLimit = 100000;
    for (const TCompression format : {cpGzip, cpZstd}) {
        SCOPED_TRACE(FormatName(format));
        const std::string target = "large.fa" + std::string(NameEnding(format));
        TProgramStart start;
        start.Arguments = {"-a", "-f", "-m", "filter", "-o", target, "large.gb"};
        start.Environment = {"LC_ALL=C"};
        start.WorkingFolder = Folder().string();
        start.FileSizeLimit = kLimit;
        const TProgramResult result = RunProgram(RAVELIND_EXTRACT_PROGRAM, start);
        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_NE(result.Errors.find("I/O error 223"), std::string::npos) << result.Errors;
        EXPECT_EQ(std::filesystem::file_size(PathOf(target)), kLimit);
    }
}

}  // namespace
