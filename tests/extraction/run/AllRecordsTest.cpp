// Whole files of records: every record by itself, FASTA entries with their header lines, and
// gzip-compressed sources, on the multi-record files of the sample folder and small fixtures.
// Each record of a file must give exactly the chain that the file's text of that record alone
// gives in a run of the first record.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Errors.h"
#include "FastaEntries.h"
#include "Gzip.h"
#include "ProgramRun.h"
#include "Records.h"
#include "RunOutcome.h"
#include "SampleRecords.h"
#include "TempFolder.h"
#include "io/FileHandle.h"
#include "io/Inflaters.h"
#include "run/ExtractionRun.h"
#include "run/RecordSinks.h"

namespace {

const TRecordsFolder kFolder = FindRecords(RAVELIND_RECORDS_DIR, RAVELIND_RECORDS_NAMED != 0);
const std::filesystem::path kRecords = kFolder.Path;

class AllRecordsTest : public TempFolder {
  protected:
    void SetUp() override {
        TempFolder::SetUp();
        if (const std::string why = kFolder.SkipReason(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(std::filesystem::is_directory(kRecords)) << "no records folder at " << kRecords;
    }

    static TRunSettings Settings(TExtractionMethod method, const TRunBuffers& buffers = {}) {
        TRunSettings settings;
        settings.Method = method;
        settings.Buffers = buffers;
        settings.AllRecords = true;
        settings.Decompressor = MakeInflater;
        return settings;
    }

    // Runs every record into a chain file of its own, named by its number; returns the chains.
    std::vector<std::string> ChainsOf(const TRunFile& source, const TRunSettings& settings,
                                      TRunSummary* summary = nullptr,
                                      std::string* error = nullptr) {
        std::vector<std::string> names;
        TChainFilesSink sink(
            [&](const TRecordInfo& record, const TOpenSource& /*source*/) {
                names.push_back(PathOf("record" + std::to_string(record.Number) + ".ptn"));
                return names.back();
            },
            cfFileEachRecord);
        TRunSummary found;
        try {
            RunExtraction(source, sink, settings, found);
        } catch (...) {
            if (error == nullptr) throw;
            *error = DescribeCurrentError();
        }
        if (summary != nullptr) *summary = found;
        std::vector<std::string> chains;
        chains.reserve(names.size());
        for (const std::string& name : names) chains.push_back(Read(name));
        return chains;
    }

    // The chain that a record's text alone gives.
    std::string SingleChain(const std::string& record, TExtractionMethod method) {
        const TRunOutcome outcome =
            RunAndCollect(MakeRequest(method, Write("single.gb", record), PathOf("single.ptn")));
        EXPECT_EQ(outcome.Error, "");
        return outcome.Target;
    }

    // The chains that each record's text alone gives.
    std::vector<std::string> SingleChains(const std::vector<std::string>& records,
                                          TExtractionMethod method) {
        std::vector<std::string> chains;
        chains.reserve(records.size());
        for (const std::string& record : records) chains.push_back(SingleChain(record, method));
        return chains;
    }

    // The FASTA file of every record of `source`, entries named as the header lines name them,
    // else "stem_N".
    std::string FastaOf(const TRunFile& source, const TRunSettings& settings, std::size_t width) {
        const std::string target = PathOf("out.fasta");
        std::filesystem::remove(target);
        TFastaSink sink(target, TFastaForm{.Width = width, .KeepCase = true},
                        [](const TRecordInfo& record) {
                            return record.Id.empty() ? "stem_" + std::to_string(record.Number)
                                                     : std::string(record.Id);
                        });
        TRunSummary summary;
        RunExtraction(source, sink, settings, summary);
        sink.Close();
        return Read(target);
    }
};

TEST_F(AllRecordsTest, EveryRecordOfAFileGivesItsOwnChain) {
    const struct {
        const char* File;
        TExtractionMethod Method;
        std::size_t Records;
    } cases[] = {
        {"cor6_6.gb", emNcbiOptimized, 6},
        {"cor6_6.gb", emIntelligent, 6},
        {"gbbct1.seq", emIntelligent, 9},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.File);
        const std::string text = Read((kRecords / row.File).string());
        const std::vector<std::string> records = SplitRecords(text);
        ASSERT_EQ(records.size(), row.Records);
        const std::vector<std::string> expected = SingleChains(records, row.Method);
        for (const TRunBuffers& buffers :
             {TRunBuffers{}, TRunBuffers{7, 5}, TRunBuffers{100, 64}}) {
            TRunSummary summary;
            EXPECT_EQ(
                ChainsOf((kRecords / row.File).string(), Settings(row.Method, buffers), &summary),
                expected)
                << "blocks of " << buffers.ReadBlock;
            EXPECT_EQ(summary.Records, row.Records);
            EXPECT_EQ(summary.PassedOverOrigins, 0u);
        }
    }
}

// gbbct1.seq writes a bare "ORIGIN", which the column method passes over: no record is found,
// and the message says why; in a file of mixed records only those are left out, and counted.
TEST_F(AllRecordsTest, RecordsOfAnotherLayoutArePassedOverAndCounted) {
    const std::string bare = Read((kRecords / "gbbct1.seq").string());
    EXPECT_EQ(RunAndCollect(
                  MakeRequest(emNcbiOptimized, (kRecords / "gbbct1.seq").string(), PathOf("x.ptn")))
                  .Error,
              LooseStartMarkerFailure());
    std::string error;
    EXPECT_TRUE(
        ChainsOf((kRecords / "gbbct1.seq").string(), Settings(emNcbiOptimized), nullptr, &error)
            .empty());
    EXPECT_EQ(error, LooseStartMarkerFailure());

    const std::string ncbi = Read((kRecords / "cor6_6.gb").string());
    const std::vector<std::string> ncbiRecords = SplitRecords(ncbi);
    const std::vector<std::string> bareRecords = SplitRecords(bare);
    const std::string mixed = ncbiRecords[0] + bareRecords[0] + bareRecords[1] + ncbiRecords[1];
    TRunSummary summary;
    EXPECT_EQ(ChainsOf(Write("mixed.gb", mixed), Settings(emNcbiOptimized), &summary),
              (std::vector<std::string>{SingleChain(ncbiRecords[0], emNcbiOptimized),
                                        SingleChain(ncbiRecords[1], emNcbiOptimized)}));
    EXPECT_EQ(summary.Records, 2u);
    EXPECT_EQ(summary.PassedOverOrigins, 2u);
}

TEST_F(AllRecordsTest, ARecordWithoutEndMarkerEndsTheRunAfterTheCompleteOnes) {
    const std::string text = Read((kRecords / "cor6_6.gb").string());
    const std::vector<std::string> records = SplitRecords(text);
    std::string cut = records[0] + records[1] + records[2];
    cut.resize(cut.size() - 3);  // the last "//" line
    std::string error;
    TRunSummary summary;
    const std::vector<std::string> chains =
        ChainsOf(Write("cut.gb", cut), Settings(emIntelligent), &summary, &error);
    EXPECT_EQ(error, NoEndMarkerFailure());
    EXPECT_EQ(summary.Records, 3u) << "the summary tells how far the run came";
    ASSERT_EQ(chains.size(), 3u);
    EXPECT_EQ(chains[0], SingleChain(records[0], emIntelligent));
    EXPECT_EQ(chains[1], SingleChain(records[1], emIntelligent));
    EXPECT_EQ(chains[2], SingleChain(records[2], emIntelligent));  // all of it had been read
}

TEST_F(AllRecordsTest, WithoutAllRecordsOnlyTheFirstCounts) {
    TRunSettings settings = Settings(emNcbiOptimized);
    settings.AllRecords = false;
    const std::vector<std::string> records = SplitRecords(Read((kRecords / "cor6_6.gb").string()));
    EXPECT_EQ(ChainsOf((kRecords / "cor6_6.gb").string(), settings),
              (std::vector<std::string>{SingleChain(records[0], emNcbiOptimized)}));
}

TEST_F(AllRecordsTest, FastaEntriesOfTheRecords) {
    const std::string fasta =
        FastaOf((kRecords / "cor6_6.gb").string(), Settings(emNcbiOptimized), 60);
    ASSERT_TRUE(fasta.ends_with('\n')) << "the last line has no LF";
    std::vector<std::string> headers;
    std::map<std::string, std::string> chains;
    for (const TFastaEntry& entry : FastaEntriesOf(fasta)) {
        headers.push_back(entry.Header);
        chains[entry.Header.substr(1, entry.Header.find(' ') - 1)] += entry.Residues;
        for (const std::size_t length : entry.LineLengths) {
            EXPECT_LE(length, 60u);
            EXPECT_NE(length, 0u);
        }
    }
    EXPECT_EQ(headers, (std::vector<std::string>{
                           ">X55053.1 A.thaliana cor6.6 mRNA",
                           ">X62281.1 A.thaliana kin2 gene",
                           ">M81224.1 Rapeseed Kin1 protein (kin1) mRNA, complete cds",
                           ">AJ237582.1 Armoracia rusticana csp14 gene (partial), exons 2-3",
                           ">L31939.1 Brassica rapa (clone bif72) kin mRNA, complete cds",
                           ">AF297471.1 Brassica napus BN28a (BN28a) gene, complete cds",
                       }));
    const std::vector<std::string> records = SplitRecords(Read((kRecords / "cor6_6.gb").string()));
    EXPECT_EQ(chains["X55053.1"], SingleChain(records[0], emNcbiOptimized));
    EXPECT_EQ(chains["AF297471.1"], SingleChain(records[5], emNcbiOptimized));
}

// The lines after an end marker are the next record's header, whichever way the reader took
// them in: in a CR LF file, as whole lines with their CRs gone, they give the same entries.
TEST_F(AllRecordsTest, FastaOfACrLfFileIsTheSame) {
    const struct {
        const char* File;
        TExtractionMethod Method;
    } cases[] = {
        {"cor6_6.gb", emNcbiOptimized},
        {"cor6_6.gb", emIntelligent},
        // Its definitions go on over continuation lines, which an empty line would cut off.
        {"gbbct1.seq", emIntelligent},
    };
    for (const auto& row : cases) {
        const std::string lf = (kRecords / row.File).string();
        const std::string crlf = Write("crlf.gb", WithCrLf(Read(lf)));
        const std::string expected = FastaOf(lf, Settings(row.Method), 60);
        for (const TRunBuffers& buffers :
             {TRunBuffers{}, TRunBuffers{7, 5}, TRunBuffers{300, 64}}) {
            EXPECT_EQ(FastaOf(crlf, Settings(row.Method, buffers), 60), expected)
                << row.File << ", blocks of " << buffers.ReadBlock;
        }
    }
}

TEST_F(AllRecordsTest, FastaOfASavedPage) {
    const std::string fasta =
        FastaOf((kRecords / "AF032047.html").string(), Settings(emIntelligent), 0);
    const std::string chain = Read((kRecords / "AF032047.html.intelligent.ptn").string());
    EXPECT_EQ(fasta,
              ">AF032047.1 Alouatta seniculus beta-2-microglobulin precursor, gene, exon 1\n" +
                  chain + "\n");
}

TEST_F(AllRecordsTest, FastaLineWidthsAndEmptyChains) {
    const std::string source =
        Write("two.gb",
              "LOCUS       FIRST\nORIGIN      \n        1 acgtacgtac gtacg\n//\n"
              "LOCUS       EMPTY\nDEFINITION  Nothing here.\nORIGIN      \n//\n"
              "ORIGIN      \n        1 tt\n//\n");
    const struct {
        std::size_t Width;
        std::string Expected;
    } cases[] = {
        {60, ">FIRST\nacgtacgtacgtacg\n>EMPTY Nothing here\n>stem_3\ntt\n"},
        {0, ">FIRST\nacgtacgtacgtacg\n>EMPTY Nothing here\n>stem_3\ntt\n"},
        {5, ">FIRST\nacgta\ncgtac\ngtacg\n>EMPTY Nothing here\n>stem_3\ntt\n"},
        {7, ">FIRST\nacgtacg\ntacgtac\ng\n>EMPTY Nothing here\n>stem_3\ntt\n"},
        {1,
         ">FIRST\na\nc\ng\nt\na\nc\ng\nt\na\nc\ng\nt\na\nc\ng\n>EMPTY Nothing "
         "here\n>stem_3\nt\nt\n"},
    };
    for (const auto& row : cases) {
        for (const TRunBuffers& buffers : {TRunBuffers{}, TRunBuffers{1, 1}, TRunBuffers{7, 5}}) {
            EXPECT_EQ(FastaOf(source, Settings(emNcbiOptimized, buffers), row.Width), row.Expected)
                << "width " << row.Width << ", blocks of " << buffers.ReadBlock;
        }
    }
}

TEST_F(AllRecordsTest, FastaOfSeveralSourcesInOneFile) {
    const std::string target = PathOf("all.fasta");
    TFastaSink sink(target, TFastaForm{.Width = 60, .KeepCase = true},
                    [](const TRecordInfo& record) { return std::string(record.Id); });
    TRunSummary summary;
    const std::string none = Write("none.gb", "LOCUS       X\n//\n");
    EXPECT_THROW(RunExtraction(none, sink, Settings(emIntelligent), summary),
                 ESequenceSectionError);
    EXPECT_FALSE(Exists(target)) << "no record yet, so no file";
    RunExtraction(Write("a.gb", "LOCUS       A\nORIGIN\n 1 aa\n//\n"), sink,
                  Settings(emIntelligent), summary);
    // A record cut short still ends its line, so that the next entry begins on one of its own.
    EXPECT_THROW(RunExtraction(Write("b.gb", "LOCUS       B\nORIGIN\n 1 bb\n"), sink,
                               Settings(emIntelligent), summary),
                 ESequenceSectionError);
    RunExtraction(Write("c.gb", "LOCUS       C\nORIGIN\n 1 cc\n//\n"), sink,
                  Settings(emIntelligent), summary);
    // The FASTA file itself as a later source is refused.
    EXPECT_THROW(RunExtraction(target, sink, Settings(emIntelligent), summary), EInOutError);
    sink.Close();
    EXPECT_EQ(Read(target), ">A\naa\n>B\nbb\n>C\ncc\n");
}

TEST_F(AllRecordsTest, CompressedSources) {
    const std::string text = Read((kRecords / "cor6_6.gb").string());
    const std::vector<std::string> records = SplitRecords(text);
    const std::vector<std::string> expected = SingleChains(records, emNcbiOptimized);
    std::string members;  // every record a member of its own, as bgzip writes
    for (const std::string& record : records) members += GzipMember(record);
    for (const std::string& stored : {GzipMember(text), members}) {
        EXPECT_EQ(ChainsOf(Write("cor6_6.gb.gz", stored), Settings(emNcbiOptimized)), expected);
        // From a pipe, as standard input.
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const TFileHandle reading(ends[0]);
        std::thread writer([&stored, descriptor = ends[1]] {
            WriteAll(descriptor, stored);
            ::close(descriptor);
        });
        EXPECT_EQ(ChainsOf(TOpenDescriptor{reading.Descriptor()}, Settings(emNcbiOptimized)),
                  expected);
        writer.join();
    }
    // A single record is read only up to its end marker: compressed data cut off well after
    // it goes unnoticed, as the rest of the source does; the same data is damage to a run of
    // all records.
    TRunSettings first = Settings(emNcbiOptimized);
    first.AllRecords = false;
    const std::string member = GzipMember(text);
    const std::string cut = Write("cut.gz", member.substr(0, member.size() * 3 / 4));
    EXPECT_EQ(ChainsOf(cut, first), std::vector<std::string>{expected[0]});
    std::string error;
    ChainsOf(cut, Settings(emNcbiOptimized), nullptr, &error);
    EXPECT_EQ(error, "EDecompressionError: Die komprimierte Quelldatei ist beschädigt");
}

TEST_F(AllRecordsTest, DamagedCompressedSources) {
    const std::string text = Read((kRecords / "cor6_6.gb").string());
    const std::vector<std::string> expected = SingleChains(SplitRecords(text), emNcbiOptimized);
    for (const TDamagedData& row : DamagedMembers(text)) {
        std::string error;
        const std::vector<std::string> chains =
            ChainsOf(Write("damaged.gz", row.Stored), Settings(emNcbiOptimized), nullptr, &error);
        EXPECT_EQ(error, "EDecompressionError: Die komprimierte Quelldatei ist beschädigt")
            << row.Name;
        // What was written before the damage showed is the records' own bytes, never others.
        ASSERT_LE(chains.size(), expected.size()) << row.Name;
        for (std::size_t index = 0; index < chains.size(); ++index) {
            EXPECT_TRUE(expected[index].starts_with(chains[index]))
                << row.Name << ", record " << index + 1;
        }
    }
    // Compressed data without a sequence section is the no-start error, and creates nothing.
    std::string error;
    EXPECT_TRUE(ChainsOf(Write("none.gz", GzipMember("LOCUS       X\n//\n")),
                         Settings(emNcbiOptimized), nullptr, &error)
                    .empty());
    EXPECT_EQ(error, NoStartMarkerFailure());
}

}  // namespace
