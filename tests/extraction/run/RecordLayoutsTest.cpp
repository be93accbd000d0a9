// Each record by its own layout: the record-layout method's start markers (GenBank's ORIGIN line
// in every form, EMBL's and UniProtKB's SQ line), the layout each record reports, records without
// a sequence section, and a record whose end marker is missing before the next record begins, by
// every method, at every place a block boundary can fall.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunOutcome.h"
#include "TempFolder.h"
#include "run/ExtractionRun.h"
#include "run/RecordSinks.h"

namespace {

constexpr const char* kBareOrigin =
    "LOCUS       BARE                       8 bp    DNA     linear   SYN 01-JAN-2000\n"
    "VERSION     BARE.1\n"
    "ORIGIN\n"
    "        1 acgtacgt\n"
    "//\n";
constexpr const char* kNcbiOrigin =
    "LOCUS       NCBI                       4 bp    DNA     linear   SYN 01-JAN-2000\n"
    "VERSION     NCBI.2\n"
    "ORIGIN      \n"
    "        1 ggcc\n"
    "//\n";
constexpr const char* kTextOrigin =
    "LOCUS       TEXT                       4 bp    DNA     linear   SYN 01-JAN-2000\n"
    "VERSION     .\n"
    "ORIGIN      57 bp upstream of PvuII site.\n"
    "        1 ttaa\n"
    "//\n";
// EMBL's sequence lines end in the position of their last base.
constexpr const char* kEmbl =
    "ID   X56734; SV 1; linear; mRNA; STD; PLN; 130 BP.\n"
    "XX\n"
    "AC   X56734; S46826;\n"
    "XX\n"
    "DE   Trifolium repens mRNA for non-cyanogenic beta-glucosidase\n"
    "XX\n"
    "FT   source          1..130\n"
    "FT                   /organism=\"Trifolium repens\"\n"
    "XX\n"
    "SQ   Sequence 130 BP; 42 A; 27 C; 24 G; 37 T; 0 other;\n"
    "     aaacaaacca aatatggatt ttattgtagc catatttgct ctgtttgtta ttagctcatt        60\n"
    "     cacaattact tccacaaatg cagttgaagc ttctactctt cttgacatag gtaacctgag       120\n"
    "     tcggagcagt                                                             130\n"
    "//\n";
constexpr const char* kEmblLetters =
    "aaacaaaccaaatatggattttattgtagccatatttgctctgtttgttattagctcatt"
    "cacaattacttccacaaatgcagttgaagcttctactcttcttgacataggtaacctgag"
    "tcggagcagt";
// A fragment with evidence tags in its header; UniProtKB writes no position numbers.
constexpr const char* kUniProt =
    "ID   Q9XYZ1_HUMAN            Unreviewed;        25 AA.\n"
    "AC   Q9XYZ1;\n"
    "DT   01-MAY-2000, sequence version 1.\n"
    "DE   SubName: Full=Putative kinase {ECO:0000313|EMBL:AAF00001.1};\n"
    "DE   Flags: Fragment;\n"
    "OS   Homo sapiens (Human).\n"
    "OX   NCBI_TaxID=9606 {ECO:0000313|EMBL:AAF00001.1};\n"
    "PE   4: Predicted;\n"
    "FT   NON_TER         1\n"
    "FT                   /evidence=\"ECO:0000313|EMBL:AAF00001.1\"\n"
    "SQ   SEQUENCE   25 AA;  2790 MW;  0A1B2C3D4E5F6071 CRC64;\n"
    "     MKLLILLAVV AASQAEPLQS\n"
    "     RALKD\n"
    "//\n";
// An assembled scaffold: its sequence is a CONTIG join of other records, with no section.
constexpr const char* kContig =
    "LOCUS       NT_019265           10 bp    DNA     linear   CON 01-JAN-2000\n"
    "VERSION     NT_019265.6\n"
    "CONTIG      join(AL391218.9:105173..108462,gap(100))\n"
    "//\n";

struct TRecordSeen {
    std::string Chain;
    TRecordLayout Layout;
    std::string Id;
};

struct TRunSeen {
    std::vector<TRecordSeen> Records;
    std::vector<std::string> CutIds;  // as the run told of them
    TRunSummary Summary;
    std::string Error;
};

class RecordLayoutsTest : public TempFolder {
  protected:
    // Runs every record (or the first) of `content` into a file of its own.
    TRunSeen Run(const std::string& content, TExtractionMethod method, std::size_t readBlock,
                 bool allRecords = true) {
        TRunSeen seen;
        std::vector<std::string> names;
        TChainFilesSink sink(
            [&](const TRecordInfo& record, const TOpenSource& /*source*/) {
                names.push_back(PathOf("record" + std::to_string(record.Number) + ".ptn"));
                seen.Records.push_back({{}, record.Layout, std::string(record.Id)});
                return names.back();
            },
            cfFileEachRecord);
        TRunSettings settings;
        settings.Method = method;
        settings.AllRecords = allRecords;
        settings.Buffers = {readBlock, 5};
        settings.RecordCut = [&](const TRecordInfo& record) {
            seen.CutIds.emplace_back(record.Id);
        };
        try {
            RunExtraction(Write("source.txt", content), sink, settings, seen.Summary);
        } catch (...) {
            seen.Error = DescribeCurrentError();
        }
        for (std::size_t index = 0; index < names.size(); ++index) {
            seen.Records[index].Chain = Read(names[index]);
        }
        return seen;
    }
};

// Blocks that put each boundary somewhere else, down to pieces of one byte.
const std::size_t kReadBlocks[] = {1, 2, 3, 7, 64, 65536};

std::vector<std::string> ChainsOf(const TRunSeen& seen) {
    std::vector<std::string> chains;
    for (const TRecordSeen& record : seen.Records) chains.push_back(record.Chain);
    return chains;
}

std::vector<TRecordLayout> LayoutsOf(const TRunSeen& seen) {
    std::vector<TRecordLayout> layouts;
    for (const TRecordSeen& record : seen.Records) layouts.push_back(record.Layout);
    return layouts;
}

TEST_F(RecordLayoutsTest, EveryLayoutByItsOwnStartMarker) {
    struct TCase {
        const char* Name;
        std::string Content;
        std::string Chain;
        TRecordLayout Layout;
        std::string Id;
    };
    const TCase cases[] = {
        {"bare ORIGIN", kBareOrigin, "acgtacgt", rlGenBank, "BARE.1"},
        {"ORIGIN and six spaces", kNcbiOrigin, "ggcc", rlGenBank, "NCBI.2"},
        // A version of "." names nothing: the LOCUS name stands in.
        {"ORIGIN with text", kTextOrigin, "ttaa", rlGenBank, "TEXT"},
        {"ACCESSION of a lone dot, VERSION empty",
         "LOCUS       DOT\nACCESSION   .\nVERSION     \nORIGIN\n        1 aa\n//\n", "aa",
         rlGenBank, "DOT"},
        {"EMBL with position numbers", kEmbl, kEmblLetters, rlEmbl, "X56734.1"},
        {"UniProtKB fragment with evidence tags", kUniProt, "MKLLILLAVVAASQAEPLQSRALKD", rlUniProt,
         "Q9XYZ1"},
        {"old Mac line ends", "LOCUS       MAC\rORIGIN\r        1 gatc\r//\r", "gatc", rlGenBank,
         "MAC"},
        {"CR LF line ends", "ID   E1; SV 3; linear; BP.\r\nSQ   Sequence\r\n     ac 2\r\n//\r\n",
         "ac", rlEmbl, "E1.3"},
        // No header line tells a layout: the header's own, GenBank's, stands.
        {"SQ line without an ID line", "SQ   Sequence 2 BP;\n     tg 2\n//\n", "tg", rlGenBank, ""},
        // BioPerl's t/data/test.embl2sq wraps its SQ line so.
        {"an SQ line continued on a second",
         "ID   E2; SV 1; linear; DNA; STD; PRO; 4 BP.\n"
         "SQ   Sequence 4 BP; 1 A; 1 C; 1 G; 1 T; 0 \nSQ   other;\n     acgt        4\n//\n",
         "acgt", rlEmbl, "E2.1"},
        {"SQ lines, then the end marker at once", "ID   E3; SV 1; BP.\nSQ   a\nSQ\nSQ   b\n//\n",
         "", rlEmbl, "E3.1"},
        // Only "SQ" as a word continues it: these lines are the section's.
        {"lines after an SQ line that begin with S",
         "ID   E4; SV 1; BP.\nSQ   a\nSQUARE\nS\nSQ\n//\n", "SQUARESSQ", rlEmbl, "E4.1"},
        {"a byte-order mark before the ID line",
         "\xEF\xBB\xBFID   E5; SV 2; linear; DNA; STD; PRO; 2 BP.\nSQ\n ac\n//\n", "ac", rlEmbl,
         "E5.2"},
        {"a TAB after ID", "ID\tE6; SV 1; linear; BP.\nSQ\n ac\n//\n", "ac", rlEmbl, "E6.1"},
        {"a TAB after ORIGIN", "LOCUS       T1\nORIGIN\t\n        1 ga\n//\n", "ga", rlGenBank,
         "T1"},
        {"a TAB after SQ, and after the SQ line that continues it",
         "ID   E7; SV 1; BP.\nSQ\tSequence 2 BP;\nSQ\tother;\n ac\n//\n", "ac", rlEmbl, "E7.1"},
    };
    for (const TCase& row : cases) {
        for (const std::size_t block : kReadBlocks) {
            SCOPED_TRACE(std::string(row.Name) + ", blocks of " + std::to_string(block));
            for (const bool allRecords : {true, false}) {
                const TRunSeen seen = Run(row.Content, emAuto, block, allRecords);
                EXPECT_EQ(seen.Error, "");
                ASSERT_EQ(seen.Records.size(), 1u);
                EXPECT_EQ(seen.Records[0].Chain, row.Chain);
                EXPECT_EQ(seen.Records[0].Layout, row.Layout);
                EXPECT_EQ(seen.Records[0].Id, row.Id);
            }
        }
    }
}

// The other methods keep their start markers: the filter passes over the ORIGIN line with text
// and every SQ line, the column method every ORIGIN line but NCBI's.
TEST_F(RecordLayoutsTest, TheOtherMethodsKeepTheirStartMarkers) {
    const std::string file =
        std::string(kBareOrigin) + kNcbiOrigin + kTextOrigin + kEmbl + kUniProt;
    EXPECT_EQ(ChainsOf(Run(file, emIntelligent, 65536)),
              (std::vector<std::string>{"acgtacgt", "ggcc"}));
    EXPECT_EQ(Run(file, emIntelligent, 65536).Summary.PassedOverOrigins, 1u);
    EXPECT_EQ(ChainsOf(Run(file, emNcbiOptimized, 65536)), (std::vector<std::string>{"ggcc"}));
    EXPECT_EQ(Run(file, emNcbiOptimized, 65536).Summary.PassedOverOrigins, 2u);
    // A lone CR is still no line end for them.
    EXPECT_EQ(Run("LOCUS       MAC\rORIGIN\r        1 gatc\r//\r", emIntelligent, 64).Error,
              NoStartMarkerFailure());
}

TEST_F(RecordLayoutsTest, MixedLayoutsInOneFile) {
    const std::string file = std::string(kEmbl) + "\n" + kContig + kUniProt + kBareOrigin +
                             kContig + kContig + kTextOrigin;
    for (const std::size_t block : kReadBlocks) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        const TRunSeen seen = Run(file, emAuto, block);
        EXPECT_EQ(seen.Error, "");
        EXPECT_EQ(ChainsOf(seen),
                  (std::vector<std::string>{kEmblLetters, "MKLLILLAVVAASQAEPLQSRALKD", "acgtacgt",
                                            "ttaa"}));
        EXPECT_EQ(LayoutsOf(seen),
                  (std::vector<TRecordLayout>{rlEmbl, rlUniProt, rlGenBank, rlGenBank}));
        EXPECT_EQ(seen.Summary.Records, 4u);
        EXPECT_EQ(seen.Summary.RecordsWithoutSection, 3u);
        EXPECT_EQ(seen.Summary.PassedOverOrigins, 0u);
        EXPECT_EQ(seen.Summary.RecordsCut, 0u);
    }
}

// A CONTIG record gives no entry; alone in its source it is the no-start error, and the lines
// before the next record's LOCUS line name nothing of it.
TEST_F(RecordLayoutsTest, RecordsWithoutASectionAreSkipped) {
    for (const bool allRecords : {true, false}) {
        const TRunSeen alone = Run(kContig, emAuto, 65536, allRecords);
        EXPECT_EQ(alone.Error, NoStartMarkerFailure());
        EXPECT_TRUE(alone.Records.empty());
        EXPECT_EQ(alone.Summary.RecordsWithoutSection, 1u);
        // The lines after the CONTIG record's end begin a header without its LOCUS.
        const TRunSeen after =
            Run(std::string(kContig) + "ORIGIN\n 1 aa\n//\n", emAuto, 3, allRecords);
        EXPECT_EQ(after.Error, "");
        ASSERT_EQ(after.Records.size(), 1u);
        EXPECT_EQ(after.Records[0].Id, "");
        EXPECT_EQ(after.Records[0].Chain, "aa");
        EXPECT_EQ(after.Summary.RecordsWithoutSection, 1u);
    }
    // A "//" before any header line is no record.
    EXPECT_EQ(Run("//\n" + std::string(kNcbiOrigin), emAuto, 64).Summary.RecordsWithoutSection, 0u);
}

// A record whose "//" is missing ends where the next record's first line begins, as the no-end
// error would end it: what was written stays, nothing of that line joins it, the run is told,
// and the next record is read from that line on. By every method, in pieces and in blocks.
TEST_F(RecordLayoutsTest, ARecordStartInsideASectionEndsTheRecord) {
    struct TCase {
        const char* Name;
        TExtractionMethod Method;
        std::string Content;
        std::vector<std::string> Chains;
        std::vector<std::string> CutIds;
        std::string Error;
    };
    const std::string cutEmbl =
        "ID   E1; SV 1; linear; DNA; STD; PRO; 8 BP.\n"
        "SQ   Sequence 8 BP;\n"
        "     acgtacgt                                   8\n";
    const TCase cases[] = {
        {"column method",
         emNcbiOptimized,
         "LOCUS       A\nVERSION     A.1\nORIGIN      \n        1 acgtacgtac gt\n" +
             std::string(kNcbiOrigin),
         {"acgtacgtacgt", "ggcc"},
         {"A.1"},
         ""},
        {"filter",
         emIntelligent,
         "LOCUS       A\nORIGIN\n        1 acgt\n" + std::string(kBareOrigin),
         {"acgt", "acgtacgt"},
         {"A"},
         ""},
        {"record layout, EMBL after GenBank",
         emAuto,
         "LOCUS       A\nORIGIN\n        1 acgt\n" + std::string(kEmbl),
         {"acgt", kEmblLetters},
         {"A"},
         ""},
        {"record layout, GenBank after EMBL",
         emAuto,
         cutEmbl + kTextOrigin,
         {"acgtacgt", "ttaa"},
         {"E1.1"},
         ""},
        {"record layout, UniProtKB after UniProtKB",
         emAuto,
         std::string(kUniProt).substr(0, std::string(kUniProt).size() - 3) + kUniProt,
         {"MKLLILLAVVAASQAEPLQSRALKD", "MKLLILLAVVAASQAEPLQSRALKD"},
         {"Q9XYZ1"},
         ""},
        {"two in a row, the last without its end",
         emAuto,
         "LOCUS       A\nORIGIN\n 1 aa\nLOCUS       B\nORIGIN\n 1 cc\nID   C;\nSQ\n gg\n",
         {"aa", "cc", "gg"},
         {"A", "B"},
         NoEndMarkerFailure()},
        // An empty section: the next record's line comes first in the first block of lines.
        {"an empty section cut at once",
         emAuto,
         "LOCUS       A\nORIGIN\nLOCUS       B\nORIGIN\n 1 aa\n//\n",
         {"", "aa"},
         {"A"},
         ""},
        {"the filter, an empty section cut at once",
         emIntelligent,
         "LOCUS       A\nORIGIN\nLOCUS       B\nORIGIN\n 1 aa\n//\n",
         {"", "aa"},
         {"A"},
         ""},
        {"SQ lines cut by the next record",
         emAuto,
         "ID   E1; SV 1; BP.\nSQ   x\nSQ   y\nID   E2; SV 1; BP.\nSQ\n cc\n//\n",
         {"", "cc"},
         {"E1.1"},
         ""},
        {"a TAB after LOCUS and ID",
         emAuto,
         "ID   E1; SV 1; BP.\nSQ\n aa\nLOCUS\tB\nORIGIN\n 1 cc\nID\tE3; SV 2; BP.\nSQ\n gg\n//\n",
         {"aa", "cc", "gg"},
         {"E1.1", "B"},
         ""},
        // Only a whole word begins a record; a line end may come anywhere in it.
        {"words that begin no record",
         emIntelligent,
         "ORIGIN\nLOCUSTS\nIDEA\nLOCUS\nID\nLO\nI\n L OCUS \n//\n",
         {"LOCUSTSIDEALOCUSIDLOILOCUS"},
         {},
         ""},
    };
    for (const TCase& row : cases) {
        for (const std::size_t block : kReadBlocks) {
            SCOPED_TRACE(std::string(row.Name) + ", blocks of " + std::to_string(block));
            const TRunSeen seen = Run(row.Content, row.Method, block);
            EXPECT_EQ(seen.Error, row.Error);
            EXPECT_EQ(ChainsOf(seen), row.Chains);
            EXPECT_EQ(seen.CutIds, row.CutIds);
            EXPECT_EQ(seen.Summary.RecordsCut, row.CutIds.size());
        }
    }
}

// A run of the first record keeps its rule: the next record's lines are sequence lines of the
// first, up to the end marker.
TEST_F(RecordLayoutsTest, TheFirstRecordRunReadsOnToTheEndMarker) {
    const std::string file = "LOCUS       A\nORIGIN\n        1 acgt\n" + std::string(kBareOrigin);
    for (const std::size_t block : kReadBlocks) {
        const TRunSeen seen = Run(file, emIntelligent, block, false);
        EXPECT_EQ(seen.Error, "");
        EXPECT_EQ(ChainsOf(seen), (std::vector<std::string>{"acgtLOCUSBAREbpDNAlinearSYN-JAN-"
                                                            "VERSIONBARE.ORIGINacgtacgt"}));
        EXPECT_TRUE(seen.CutIds.empty());
    }
}

}  // namespace
