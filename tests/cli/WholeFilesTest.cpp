// Whole files of records through ravelind-extract: every record into a file of its own, FASTA
// entries, and gzip-compressed sources, on the multi-record files of the sample folder and small
// fixtures. Each record must give exactly what the file's text of that record alone gives.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliTest.h"
#include "FastaEntries.h"
#include "Gzip.h"
#include "ProgramRun.h"
#include "Records.h"
#include "SampleRecords.h"
#include "TempFolder.h"
#include "io/Inflaters.h"

namespace {

const TRecordsFolder kFolder = FindRecords(RAVELIND_RECORDS_DIR, RAVELIND_RECORDS_NAMED != 0);
const std::filesystem::path kRecords = kFolder.Path;

class WholeFilesTest : public TCliTest {
  protected:
    void SetUp() override {
        TCliTest::SetUp();
        if (const std::string why = kFolder.SkipReason(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(std::filesystem::is_directory(kRecords)) << "no records folder at " << kRecords;
    }

    // The chain of one record's text alone, as a run of the first record gives it.
    std::string SingleChain(const std::string& record, const std::string& method) {
        Write("single.gb", record);
        const TProgramResult result = Extract({"-m", method, "-o", "-", "single.gb"});
        EXPECT_EQ(result.ExitStatus, 0) << result.Errors;
        return result.Output;
    }

    // The files of the test's folder whose names begin with `prefix`, with their contents.
    std::map<std::string, std::string> FilesStartingWith(const std::string& prefix) const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(prefix)) files[name] = Read(entry.path().string());
        }
        return files;
    }
};

TEST_F(WholeFilesTest, EveryRecordIntoAFileOfItsOwn) {
    const struct {
        const char* File;
        const char* Method;
        std::vector<std::string> Ids;
    } cases[] = {
        {"cor6_6.gb",
         "column",
         {"X55053.1", "X62281.1", "M81224.1", "AJ237582.1", "L31939.1", "AF297471.1"}},
        {"cor6_6.gb",
         "filter",
         {"X55053.1", "X62281.1", "M81224.1", "AJ237582.1", "L31939.1", "AF297471.1"}},
        {"gbbct1.seq",
         "filter",
         {"J01636.1", "X51872.1", "V00294.1", "V00295.1", "V00296.1", "X77160.1", "M27612.1",
          "X13776.1", "X77161.1"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.File) + " " + row.Method);
        std::filesystem::create_directory(Folder() / "out");
        const std::vector<std::string> records = SplitRecords(Read((kRecords / row.File).string()));
        ASSERT_EQ(records.size(), row.Ids.size());
        const TProgramResult result = Extract(
            {"--all-records", "-m", row.Method, "-d", "out", (kRecords / row.File).string()});
        EXPECT_EQ(result.ExitStatus, 0);
        EXPECT_EQ(result.Errors, "");
        const std::string stem = std::filesystem::path(row.File).stem().string();
        std::map<std::string, std::string> expected;
        for (std::size_t index = 0; index < records.size(); ++index) {
            expected["out/" + stem + "." + row.Ids[index] + ".ptn"] =
                SingleChain(records[index], row.Method);
        }
        std::map<std::string, std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(Folder() / "out")) {
            written["out/" + entry.path().filename().string()] = Read(entry.path().string());
        }
        EXPECT_EQ(written, expected);
        std::filesystem::remove_all(Folder() / "out");
    }
}

TEST_F(WholeFilesTest, NamesOfRecordFiles) {
    Write("mixed.gb",
          "LOCUS       SAME\nVERSION     AB/1.2\nORIGIN      \n        1 aa\n//\n"
          "LOCUS       SAME\nVERSION     AB/1.2\nORIGIN      \n        1 cc\n//\n"
          "LOCUS       SAME\nVERSION     AB/1.2\nORIGIN      \n        1 gg\n//\n"
          "ORIGIN      \n        1 tt\n//\n"
          "LOCUS       LAST  10 bp\nORIGIN      \n        1 ac\n//\n");
    const TProgramResult result = Extract({"-a", "mixed.gb"});
    EXPECT_EQ(result.ExitStatus, 0) << result.Errors;
    EXPECT_EQ(FilesStartingWith("mixed."), (std::map<std::string, std::string>{
                                               {"mixed.AB_1.2.ptn", "aa"},
                                               {"mixed.AB_1.2_2.ptn", "cc"},
                                               {"mixed.AB_1.2_3.ptn", "gg"},
                                               {"mixed.gb", Read(PathOf("mixed.gb"))},
                                               {"mixed.LAST.ptn", "ac"},
                                               {"mixed.mixed_4.ptn", "tt"},
                                           }));
    // Standard input's records go into the folder, under the stem "stdin".
    std::filesystem::create_directory(Folder() / "in");
    EXPECT_EQ(Extract({"-a", "-d", "in", "-"}, Read(PathOf("mixed.gb"))).ExitStatus, 0);
    EXPECT_EQ(Read(PathOf("in/stdin.LAST.ptn")), "ac");
    EXPECT_EQ(Read(PathOf("in/stdin.stdin_4.ptn")), "tt");
}

TEST_F(WholeFilesTest, ARecordWithoutEndMarkerAfterCompleteOnes) {
    const std::vector<std::string> records = SplitRecords(Read((kRecords / "cor6_6.gb").string()));
    std::string cut = records[0] + records[1];
    cut.resize(cut.size() - 3);
    Write("cut.gb", cut);
    const TProgramResult result = Extract({"-a", "cut.gb"});
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Errors, Failure("cut.gb", kNoEnd));
    EXPECT_EQ(Read(PathOf("cut.X55053.1.ptn")), SingleChain(records[0], "column"));
    EXPECT_EQ(Read(PathOf("cut.X62281.1.ptn")), SingleChain(records[1], "column"));
}

// A record whose "//" is missing in the middle of a file ends at the next record's LOCUS line: its
// chain is what it wrote, the next record is whole, one message names the cut record, exit 1.
TEST_F(WholeFilesTest, ARecordWithoutEndMarkerInTheMiddleOfAFile) {
    std::string mixed;
    for (const char* name : {"NC_005816.gb", "no_end_marker.gb", "arab1.gb", "cor6_6.gb"}) {
        mixed += Read((kRecords / name).string());
    }
    Write("mix.gb", mixed);
    const std::string cut = Read((kRecords / "no_end_marker.gb.intelligent.ptn").string());
    const std::string message =
        Failure("mix.gb",
                "record AB070938.1 has no end marker (\"//\") before the next record; "
                "its chain ends there");
    for (const char* method : {"auto", "filter", "column"}) {
        SCOPED_TRACE(method);
        const TProgramResult fasta =
            Extract({"-a", "-f", "-w", "0", "--keep-case", "-m", method, "-o", "-", "mix.gb"});
        EXPECT_EQ(fasta.ExitStatus, 1);
        EXPECT_EQ(fasta.Errors, message);
        EXPECT_EQ(std::count(fasta.Output.begin(), fasta.Output.end(), '>'), 9);
        EXPECT_NE(fasta.Output.find(">AB070938.1 Streptomyces avermitilis melanin biosynthetic "
                                    "gene cluster\n" +
                                    cut + "\n>AC007323.5 "),
                  std::string::npos);
        std::filesystem::remove_all(PathOf("files"));
        std::filesystem::create_directory(PathOf("files"));
        const TProgramResult files = Extract({"-a", "-m", method, "-d", "files", "mix.gb"});
        EXPECT_EQ(files.ExitStatus, 1);
        EXPECT_EQ(files.Errors, message);
        EXPECT_EQ(Read(PathOf("files/mix.AB070938.1.ptn")), cut);
        EXPECT_EQ(Read(PathOf("files/mix.AC007323.5.ptn")),
                  Read((kRecords / "arab1.gb.ncbi.ptn").string()));
    }
    // A run of the first record reads on to the end marker, as the window's does.
    Write("first.gb",
          Read((kRecords / "no_end_marker.gb").string()) + Read((kRecords / "arab1.gb").string()));
    const TProgramResult first = Extract({"-m", "filter", "-o", "-", "first.gb"});
    EXPECT_EQ(first.ExitStatus, 0);
    EXPECT_EQ(first.Errors, "");
    EXPECT_TRUE(first.Output.starts_with(cut + "LOCUSAC"));
}

TEST_F(WholeFilesTest, OriginLinesPassedOverAreReported) {
    const std::vector<std::string> ncbi = SplitRecords(Read((kRecords / "cor6_6.gb").string()));
    const std::vector<std::string> bare = SplitRecords(Read((kRecords / "gbbct1.seq").string()));
    Write("mixed.gb", ncbi[0] + bare[0] + bare[1] + ncbi[1]);
    const TProgramResult result = Extract({"-a", "-q", "-m", "column", "mixed.gb"});
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_EQ(result.Errors,
              "ravelind-extract: mixed.gb: 2 ORIGIN lines passed over (no start marker for -m "
              "column; -m auto reads them)\n");
    EXPECT_EQ(FilesStartingWith("mixed.").size(), 3u);  // the source and two records
    // No record at all: the no-start error alone says so.
    Write("bare.gb", bare[0]);
    EXPECT_EQ(Extract({"-a", "-m", "column", "bare.gb"}).Errors, Failure("bare.gb", kLooseStart));
    // Without --all-records nothing is searched past the first record.
    EXPECT_EQ(Extract({"-o", "first.ptn", "-m", "column", "mixed.gb"}).Errors, "");
    // The record-layout method reads them all.
    const TProgramResult byLayout = Extract({"-a", "-f", "-q", "-o", "-", "mixed.gb"});
    EXPECT_EQ(byLayout.ExitStatus, 0);
    EXPECT_EQ(byLayout.Errors, "");
    EXPECT_EQ(std::count(byLayout.Output.begin(), byLayout.Output.end(), '>'), 4);
}

TEST_F(WholeFilesTest, FastaEntries) {
    const std::string cor = (kRecords / "cor6_6.gb").string();
    const TProgramResult all = Extract({"--all-records", "--fasta", "-o", "-", cor});
    EXPECT_EQ(all.ExitStatus, 0);
    ASSERT_TRUE(all.Output.ends_with('\n'));
    std::vector<std::string> headers;
    std::size_t residues = 0;
    for (const TFastaEntry& entry : FastaEntriesOf(all.Output)) {
        headers.push_back(entry.Header);
        for (const std::size_t length : entry.LineLengths) EXPECT_LE(length, 70u) << "NCBI's width";
        EXPECT_EQ(entry.Residues.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos)
            << "in upper case";
        residues += entry.Residues.size();
    }
    EXPECT_EQ(headers.size(), 6u);
    EXPECT_EQ(headers.front(), ">X55053.1 A.thaliana cor6.6 mRNA");
    EXPECT_EQ(headers.back(), ">AF297471.1 Brassica napus BN28a (BN28a) gene, complete cds");
    EXPECT_EQ(residues, 513u + 880 + 441 + 206 + 282 + 497);  // the LOCUS lines' lengths
    // One entry without --all-records, its name beside the source, the saved page's header.
    const std::string page = PathOf("AF032047.html");
    std::filesystem::copy_file(kRecords / "AF032047.html", page);
    EXPECT_EQ(Extract({"--fasta", "--keep-case", "-m", "filter", "-w", "0", page}).ExitStatus, 0);
    EXPECT_EQ(Read(PathOf("AF032047.fasta")),
              ">AF032047.1 Alouatta seniculus beta-2-microglobulin precursor, gene, exon 1\n" +
                  Read((kRecords / "AF032047.html.intelligent.ptn").string()) + "\n");
}

TEST_F(WholeFilesTest, FastaWidthsEmptyChainsAndSeveralSources) {
    Write("a.gb",
          "LOCUS       A\nDEFINITION  First.\nORIGIN      \n        1 acgtacgtac gtacg\n//\n"
          "LOCUS       EMPTY\nORIGIN      \n//\n");
    Write("b.gb", "VERSION     B.1\nORIGIN      \n        1 ttt\n//\n");
    const struct {
        std::string Width;
        std::string Expected;
    } cases[] = {
        {"60", ">A First\nacgtacgtacgtacg\n>EMPTY\n>B.1\nttt\n"},
        {"0", ">A First\nacgtacgtacgtacg\n>EMPTY\n>B.1\nttt\n"},
        {"7", ">A First\nacgtacg\ntacgtac\ng\n>EMPTY\n>B.1\nttt\n"},
        {"3", ">A First\nacg\ntac\ngta\ncgt\nacg\n>EMPTY\n>B.1\nttt\n"},
    };
    for (const auto& row : cases) {
        const TProgramResult result = Extract(
            {"-a", "--fasta", "--keep-case", "--width", row.Width, "-o", "all.fa", "a.gb", "b.gb"});
        EXPECT_EQ(result.ExitStatus, 0) << result.Errors;
        EXPECT_EQ(Read(PathOf("all.fa")), row.Expected) << "width " << row.Width;
    }
    // A source without records in the middle fails alone; the others' entries are written.
    Write("none.gb", "LOCUS       NONE\n//\n");
    const TProgramResult result = Extract({"-a", "--fasta", "-o", "-", "a.gb", "none.gb", "b.gb"});
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Output, ">A First\nACGTACGTACGTACG\n>EMPTY\n>B.1\nTTT\n");
}

TEST_F(WholeFilesTest, CompressedSources) {
    const std::string text = Read((kRecords / "cor6_6.gb").string());
    const std::vector<std::string> records = SplitRecords(text);
    std::string members;
    for (const std::string& record : records) members += GzipMember(record);
    const std::string first = SingleChain(records[0], "column");
    for (const std::string& stored : {GzipMember(text), members}) {
        Write("cor6_6.gb.gz", stored);
        // The name is made without ".gz": cor6_6.ptn, cor6_6.ID.ptn.
        EXPECT_EQ(Extract({"cor6_6.gb.gz"}).ExitStatus, 0);
        EXPECT_EQ(Read(PathOf("cor6_6.ptn")), first);
        EXPECT_EQ(Extract({"-a", "cor6_6.gb.gz"}).ExitStatus, 0);
        EXPECT_EQ(Read(PathOf("cor6_6.AF297471.1.ptn")), SingleChain(records[5], "column"));
        // From standard input.
        const TProgramResult piped = Extract({"-"}, stored);
        EXPECT_EQ(piped.ExitStatus, 0);
        EXPECT_EQ(piped.Output, first);
    }
    // A file that is not compressed keeps its whole name.
    Write("plain.gz", text);
    EXPECT_EQ(Extract({"plain.gz"}).ExitStatus, 0);
    EXPECT_EQ(Read(PathOf("plain.ptn")), first);
}

TEST_F(WholeFilesTest, DamagedCompressedSources) {
    const std::string text = Read((kRecords / "cor6_6.gb").string());
    for (const TDamagedData& row : DamagedMembers(text)) {
        SCOPED_TRACE(row.Name);
        Write("damaged.gb.gz", row.Stored);
        const TProgramResult result = Extract({"-a", "damaged.gb.gz"});
        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Errors, Failure("damaged.gb.gz", kDamaged));
        const TProgramResult piped = Extract({"-a", "--fasta", "-"}, row.Stored);
        EXPECT_EQ(piped.ExitStatus, 1);
        EXPECT_EQ(piped.Errors, Failure("standard input", kDamaged));
    }
    // Compressed data without a sequence section: the no-start error, and no target.
    Write("none.gb.gz", GzipMember("LOCUS       NONE\n//\n"));
    EXPECT_EQ(Extract({"none.gb.gz"}).Errors, Failure("none.gb.gz", kNoStart));
    EXPECT_FALSE(Exists(PathOf("none.ptn")));
    EXPECT_FALSE(Exists(PathOf("none.gb.ptn")));
}

// A run of the first record stops at its end marker, and what the source holds after it is never
// reported: neither zero padding nor damage, however far behind the record it lies. A run of all
// records reads to the end, where zero bytes are padding as gzip -dc takes them and anything else
// is damage.
TEST_F(WholeFilesTest, WhatFollowsTheFirstRecordIsNotLookedAt) {
    const std::string text = Read((kRecords / "arab1.gb").string());
    const std::string chain = SingleChain(text, "column");
    const std::string member = GzipMember(text);
    const auto badChecksum = [](const std::string& bytes) {
        std::string damaged = GzipMember(bytes);
        damaged[damaged.size() - 8] = static_cast<char>(damaged[damaged.size() - 8] ^ 1);
        return damaged;
    };
    const struct {
        const char* Name;
        std::string After;
        bool DamageForAll;
    } cases[] = {
        {"10 zero bytes", std::string(10, '\0'), false},
        {"70,000 zero bytes", std::string(70000, '\0'), false},
        {"zero bytes, then other bytes", std::string(4, '\0') + "x", true},
        {"a member whose checksum does not match", badChecksum("LOCUS       NEXT\n"), true},
        {"a member whose damage shows 70,000 bytes after the record",
         badChecksum(std::string(70000, '\n')), true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        const std::string stored = member + row.After;
        Write("arab1.gb.gz", stored);
        const TProgramResult first = Extract({"-o", "first.ptn", "arab1.gb.gz"});
        EXPECT_EQ(first.ExitStatus, 0);
        EXPECT_EQ(first.Errors, "");
        EXPECT_EQ(Read(PathOf("first.ptn")), chain);
        const TProgramResult piped = Extract({"-"}, stored);
        EXPECT_EQ(piped.ExitStatus, 0);
        EXPECT_EQ(piped.Output, chain);
        const TProgramResult all = Extract({"-a", "-f", "-o", "all.fasta", "arab1.gb.gz"});
        EXPECT_EQ(all.ExitStatus, row.DamageForAll ? 1 : 0);
        EXPECT_EQ(all.Errors, row.DamageForAll ? Failure("arab1.gb.gz", kDamaged) : "");
    }
}

TEST_F(WholeFilesTest, AReservedHeaderFlagIsDamage) {
    const std::string member = GzipMember(Read((kRecords / "arab1.gb").string()));
    for (const int flag : {0x20, 0x40, 0x80}) {
        SCOPED_TRACE(flag);
        std::string stored = member;
        stored[3] = static_cast<char>(stored[3] | flag);
        Write("arab1.gb.gz", stored);
        const TProgramResult result = Extract({"-o", "arab1.ptn", "arab1.gb.gz"});
        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Errors, Failure("arab1.gb.gz", kDamaged));
        EXPECT_FALSE(Exists(PathOf("arab1.ptn")));
    }
}

// A header with every optional field, FHCRC among them, however the reads split it: through a
// pipe that delivers its first bytes alone, and in a file where it crosses a 64 KiB read edge.
TEST_F(WholeFilesTest, HeaderFieldsSplitBetweenReads) {
    const std::string text = Read((kRecords / "arab1.gb").string());
    const std::string chain = SingleChain(text, "column");
    const TGzipFields fields = {true, std::string("RA\x04\x00\x00\x01\x02\x03", 8), "arab1.gb",
                                "one record", true};
    const std::string member = GzipMember(text, fields);
    const std::size_t headerLength = GzipHeaderLength(member);
    ASSERT_GT(headerLength, 38u);
    for (std::size_t split = 1; split <= headerLength + 1; ++split) {
        const TProgramResult piped =
            ExtractFedInPieces({"-"}, {member.substr(0, split), member.substr(split)});
        EXPECT_EQ(piped.ExitStatus, 0) << "split after " << split << ": " << piped.Errors;
        EXPECT_EQ(piped.Output, chain) << "split after " << split;
    }
    constexpr std::size_t kReadEdge = 65536;
    const std::string lead = "lines before the record\n";
    const std::size_t leadFrame = GzipMember(lead, {.Extra = ""}).size();
    for (std::size_t before = 1; before < headerLength; ++before) {
        // The first member ends `before` bytes short of the edge, padded by its own FEXTRA.
        const std::string first =
            GzipMember(lead, {.Extra = std::string(kReadEdge - before - leadFrame, 'p')});
        ASSERT_EQ(first.size(), kReadEdge - before);
        Write("arab1.gb.gz", first + member);
        const TProgramResult result = Extract({"-o", "arab1.ptn", "arab1.gb.gz"});
        EXPECT_EQ(result.ExitStatus, 0) << before << " bytes before the edge: " << result.Errors;
        EXPECT_EQ(Read(PathOf("arab1.ptn")), chain) << before << " bytes before the edge";
    }
}

// Only the records of the chosen identifiers are written, whatever names them; each identifier
// that no source had is named once, after the sources, and makes the batch fail.
TEST_F(WholeFilesTest, ChoosingRecordsByTheirIds) {
    const std::string cor = (kRecords / "cor6_6.gb").string();
    Write("ids.txt", "# two of cor6_6.gb, one missing\n\n  L31939.1 \nMISSING.2\r\nATCOR66M\n");
    const std::string missing = Failure("MISSING.2", "no record of this ID in any source");
    const struct {
        const char* Name;
        std::vector<std::string> Arguments;
        std::optional<std::string> Input;
        std::vector<std::string> Headers;
        int ExitStatus;
        std::string Errors;
    } cases[] = {
        {"by ACCESSION.VERSION and by accession",
         {"-a", "--id", "AF297471", "--id", "X62281.1", cor},
         std::nullopt,
         {">X62281.1 A.thaliana kin2 gene",
          ">AF297471.1 Brassica napus BN28a (BN28a) gene, complete cds"},
         0,
         ""},
        {"from a file, by LOCUS name, one missing",
         {"-a", "--ids", "ids.txt", cor},
         std::nullopt,
         {">X55053.1 A.thaliana cor6.6 mRNA",
          ">L31939.1 Brassica rapa (clone bif72) kin mRNA, complete cds"},
         1,
         missing},
        {"from standard input, with --id, the missing one named once",
         {"-a", "--ids", "-", "--id", "MISSING.2", "--id", "X62281", cor, cor},
         "MISSING.2\nM81224.1\nALSO.MISSING\n",
         {">X62281.1 A.thaliana kin2 gene",
          ">M81224.1 Rapeseed Kin1 protein (kin1) mRNA, complete cds",
          ">X62281.1 A.thaliana kin2 gene",
          ">M81224.1 Rapeseed Kin1 protein (kin1) mRNA, complete cds"},
         1,
         missing + Failure("ALSO.MISSING", "no record of this ID in any source")},
        {"without --all-records, the first record chosen",
         {"--id", "AJ237582.1", "--id", "L31939.1", cor},
         std::nullopt,
         {">AJ237582.1 Armoracia rusticana csp14 gene (partial), exons 2-3"},
         // The source is read no further, so the later record's ID is not found.
         1,
         Failure("L31939.1", "no record of this ID in any source")},
        {"none found",
         {"-a", "--id", "NONE", cor},
         std::nullopt,
         {},
         1,
         Failure("NONE", "no record of this ID in any source")},
    };
    for (const auto& row : cases) {
        std::vector<std::string> arguments = {"--fasta", "-o", "-"};
        arguments.insert(arguments.end(), row.Arguments.begin(), row.Arguments.end());
        const TProgramResult result = Extract(arguments, row.Input);
        std::vector<std::string> headers;
        std::string residues;
        for (std::size_t at = 0; at < result.Output.size();) {
            const std::size_t end = result.Output.find('\n', at);
            if (result.Output[at] == '>') headers.push_back(result.Output.substr(at, end - at));
            at = end + 1;
        }
        EXPECT_EQ(headers, row.Headers) << row.Name;
        EXPECT_EQ(result.ExitStatus, row.ExitStatus) << row.Name;
        EXPECT_EQ(result.Errors, row.Errors) << row.Name;
    }
    // Chain files too: only the chosen records' files are made.
    const std::string copy = PathOf("cor.gb");
    std::filesystem::copy_file(cor, copy);
    const TProgramResult files = Extract({"-a", "--id", "M81224.1", "--id", "X55053", "cor.gb"});
    EXPECT_EQ(files.ExitStatus, 0) << files.Errors;
    const std::map<std::string, std::string> written = FilesStartingWith("cor.");
    EXPECT_EQ(written.size(), 3u) << "the source and two records' files";
    EXPECT_TRUE(written.contains("cor.M81224.1.ptn"));
    EXPECT_TRUE(written.contains("cor.X55053.1.ptn"));
}

// A target whose name ends in ".gz" is written gzip-compressed, a chain file or a FASTA file;
// standard output only with --gzip. What it decompresses to is what the plain target holds.
TEST_F(WholeFilesTest, TargetsEndingInGzAreCompressed) {
    std::filesystem::copy_file(kRecords / "cor6_6.gb", PathOf("cor.gb"));
    std::filesystem::copy_file(kRecords / "arab1.gb", PathOf("arab1.gb"));
    const struct {
        const char* Name;
        std::vector<std::string> Arguments;  // before the plain run's "-o TARGET"
        std::string Target;                  // "-": standard output
        bool Compressed;
    } cases[] = {
        {"a FASTA file of several sources", {"-a", "-f", "cor.gb", "arab1.gb"}, "all.fa.gz", true},
        {"a chain file", {"arab1.gb"}, "chain.ptn.gz", true},
        {"standard output with --gzip", {"-a", "-f", "--gzip", "cor.gb"}, "-", true},
        {"standard output", {"-a", "-f", "cor.gb"}, "-", false},
        {"a name with .gz inside", {"-f", "arab1.gb"}, "x.gz.fa", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        std::vector<std::string> arguments = row.Arguments;
        arguments.insert(arguments.end(), {"-o", row.Target});
        const TProgramResult result = Extract(arguments);
        ASSERT_EQ(result.ExitStatus, 0) << result.Errors;
        const std::string stored = row.Target == "-" ? result.Output : Read(PathOf(row.Target));
        std::vector<std::string> plainArguments = row.Arguments;
        std::erase(plainArguments, "--gzip");
        plainArguments.insert(plainArguments.end(), {"-o", "-"});
        const std::string plain = Extract(plainArguments).Output;
        ASSERT_FALSE(plain.empty());
        EXPECT_EQ(stored.starts_with("\x1f\x8b"), row.Compressed);
        EXPECT_EQ(row.Compressed ? Gunzipped(stored) : stored, plain);
    }
    // The source's own FASTA file and the records' files keep their plain names and bytes, also
    // of a compressed source.
    Write("p.gb.gz", GzipMember(Read(PathOf("arab1.gb"))));
    EXPECT_EQ(Extract({"-f", "p.gb.gz"}).ExitStatus, 0);
    EXPECT_TRUE(Read(PathOf("p.fasta")).starts_with(">"));
}

// `text` in lines of `width` bytes (0: one line), each ending in LF.
std::string InLines(const std::string& text, std::size_t width) {
    if (width == 0) return text + "\n";
    std::string lines;
    for (std::size_t at = 0; at < text.size(); at += width) lines += text.substr(at, width) + "\n";
    return lines;
}

// One file of the three layouts: each entry in its database's width and in upper case by
// default, every entry in the width --width asks for, the letters as they are with --keep-case.
TEST_F(WholeFilesTest, FastaWidthAndCaseOfEachLayout) {
    std::string residues;  // 75 letters, mixed case
    for (int block = 0; block < 15; ++block) residues += block % 2 == 0 ? "acgtn" : "ACGTN";
    std::string genBankLines;
    std::string emblLines;
    for (std::size_t at = 0; at < residues.size(); at += 60) {
        const std::string line = residues.substr(at, 60);
        std::string spaced;
        for (std::size_t block = 0; block < line.size(); block += 10) {
            spaced += ' ';
            spaced += line.substr(block, 10);
        }
        genBankLines += (at == 0 ? "        1" : "       61") + spaced + "\n";
        emblLines += "    " + spaced + "    " + std::to_string(at + line.size()) + "\n";
    }
    Write("mixed.dat",
          "LOCUS       NC_1\nDEFINITION  An NCBI record.\nVERSION     NC_1.2\nORIGIN\n" +
              genBankLines + "//\n" +
              "ID   X56734; SV 3; linear; mRNA; STD; PLN; 75 BP.\nAC   X56734;\n"
              "DE   An ENA record.\nSQ   Sequence 75 BP;\n" +
              emblLines + "//\n" +
              "ID   TEST_HUMAN     Unreviewed;   75 AA.\nAC   Q00001;\n"
              "DE   SubName: Full=A protein;\nOS   Homo sapiens (Human).\nOX   NCBI_TaxID=9606;\n"
              "SQ   SEQUENCE   75 AA;\n" +
              emblLines + "//\n");
    const std::string raised = [&] {
        std::string upper = residues;
        for (char& letter : upper) letter = static_cast<char>(std::toupper(letter));
        return upper;
    }();
    const std::string ncbi = ">NC_1.2 An NCBI record\n";
    const std::string ena = ">ENA|X56734|X56734.3 An ENA record.\n";
    const std::string uniProt = ">tr|Q00001|TEST_HUMAN A protein OS=Homo sapiens OX=9606\n";
    const struct {
        std::vector<std::string> Options;
        std::string Expected;
    } cases[] = {
        {{},
         ncbi + InLines(raised, 70) + ena + InLines(raised, 60) + uniProt + InLines(raised, 60)},
        {{"-w", "7"},
         ncbi + InLines(raised, 7) + ena + InLines(raised, 7) + uniProt + InLines(raised, 7)},
        {{"--keep-case"},
         ncbi + InLines(residues, 70) + ena + InLines(residues, 60) + uniProt +
             InLines(residues, 60)},
        {{"--keep-case", "--width=0"},
         ncbi + InLines(residues, 0) + ena + InLines(residues, 0) + uniProt + InLines(residues, 0)},
        {{"-w", "70"},
         ncbi + InLines(raised, 70) + ena + InLines(raised, 70) + uniProt + InLines(raised, 70)},
    };
    for (const auto& row : cases) {
        std::vector<std::string> arguments = {"-a", "-f", "-o", "-"};
        arguments.insert(arguments.end(), row.Options.begin(), row.Options.end());
        arguments.emplace_back("mixed.dat");
        const TProgramResult result = Extract(arguments);
        std::string options;
        for (const std::string& option : row.Options) options += option + " ";
        EXPECT_EQ(result.ExitStatus, 0) << options << result.Errors;
        EXPECT_EQ(result.Output, row.Expected) << options;
    }
    // The chain files keep the record's letters as they are.
    EXPECT_EQ(Extract({"-o", "-", "mixed.dat"}).Output, residues);
}

}  // namespace
