// Old and odd records of public test data through ravelind-extract (the fixtures of
// tests/layouts/fixtures, whose SOURCES.md says where each came from): each entry's header line
// as its database writes it, and its letters. Then FASTA entries that the end of their source
// cuts short, NUL bytes in a chain and in an identifier, a refused entry of a compressed FASTA
// file, and what the window's methods say of records that only the default method reads.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliTest.h"
#include "FastaEntries.h"
#include "Gzip.h"
#include "ProgramRun.h"
#include "SampleRecords.h"

namespace {

const std::filesystem::path kFixtures =
    std::filesystem::path(RAVELIND_SOURCE_DIR) / "tests/layouts/fixtures";

struct TEntry {
    std::string Header;
    std::size_t Letters = 0;
};

// Each entry's header and how many letters it holds.
std::vector<TEntry> EntriesOf(const std::string& fasta) {
    std::vector<TEntry> entries;
    for (const TFastaEntry& entry : FastaEntriesOf(fasta)) {
        entries.push_back({entry.Header, entry.Residues.size()});
    }
    return entries;
}

bool operator==(const TEntry& left, const TEntry& right) {
    return left.Header == right.Header && left.Letters == right.Letters;
}

void PrintTo(const TEntry& entry, std::ostream* out) {
    *out << entry.Header << " (" << entry.Letters << " letters)";
}

class OddRecordsTest : public TCliTest {};

TEST_F(OddRecordsTest, EachEntryAsItsDatabaseWritesIt) {
    const struct {
        const char* File;
        std::vector<TEntry> Entries;
    } cases[] = {
        // A gene name that holds ';'.
        {"F2CXE6.txt",
         {{">tr|F2CXE6|F2CXE6_HORVD Plasma membrane intrinsic protein OS=Hordeum vulgare var. "
           "distichum OX=112509 GN=HvPIP2;8 PE=2 SV=1",
           291}}},
        // Its SQ line wrapped onto a second SQ line.
        {"test.embl2sq", {{">ENA|AL031232|AL031232 Streptomyces coelicolor cosmid 10H5.", 4870}}},
        // ENA's patent proteins, the first two in Swiss-Prot's old ID line form.
        {"kipo_prt_3.embl",
         {{">ENA|DI500001|DI500001 KR 1020047013665-A/4: INTERNALIZING ANTI-CD-74 ANTIBODIES AND "
           "METHODS OF USE.",
           111},
          {">ENA|DI500002|DI500002 KR 1020047013597-A/36: Conjugates of Therapeutic or Cytotoxic "
           "Agents and Biologically Active Peptides.",
           27},
          {">ENA|DI500003|DI500003 KR 1020047013038-A/161: Anti A-beta antibodies and their use.",
           7}}},
        {"IPI00383150.ipi", {{">IPI|IPI00383150|IPI00383150.2 OS=Homo sapiens OX=9606 SV=2", 457}}},
        // Swiss-Prot's old entries: free-text gene lines, several organisms, PRELIMINARY.
        {"ROA1_HUMAN.swiss",
         {{">sp|P09651|ROA1_HUMAN HETEROGENEOUS NUCLEAR RIBONUCLEOPROTEIN A1 (HELIX-DESTABILIZING "
           "PROTEIN) (SINGLE-STRAND BINDING PROTEIN) (HNRNP CORE PROTEIN A1) OS=Homo sapiens "
           "GN=HNRPA1 PE=1",
           371}}},
        {"1433_CANAL.swiss",
         {{">sp|O42766|1433_CANAL 14-3-3 protein homolog OS=Candida albicans OX=5476 GN=BMH1",
           264}}},
        {"143E_HUMAN.swiss",
         {{">sp|P42655|143E_HUMAN 14-3-3 protein epsilon (Mitochondrial import stimulation factor "
           "L "
           "subunit) (Protein kinase C inhibitor protein-1) (KCIP-1) (14-3-3E) OS=Homo sapiens "
           "OX=9606 GN=YWHAE",
           255}}},
        {"Q9Y736.swiss",
         {{">tr|Q9Y736|Q9Y736 UBIQUITIN OS=Trichophyton mentagrophytes OX=82077", 153}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.File);
        const TProgramResult result =
            Extract({"-a", "-f", "-o", "-", (kFixtures / row.File).string()});
        EXPECT_EQ(result.ExitStatus, 0) << result.Errors;
        EXPECT_EQ(result.Errors, "");
        EXPECT_EQ(EntriesOf(result.Output), row.Entries);
    }
    // An IPI entry is chosen by its accession and by its versioned name.
    const std::string ipi = (kFixtures / "IPI00383150.ipi").string();
    for (const char* id : {"IPI00383150", "IPI00383150.2"}) {
        const TProgramResult chosen = Extract({"-a", "-f", "--id", id, "-o", "-", ipi});
        EXPECT_EQ(chosen.ExitStatus, 0) << id << ": " << chosen.Errors;
        EXPECT_EQ(EntriesOf(chosen.Output).size(), 1u) << id;
    }
    // The record file of an EMBL record with an SV field but no accession is named STEM_N.
    Write("nameless.embl", "ID   ; SV 3; linear; DNA; STD; PRO; 2 BP.\nSQ\n     ac 2\n//\n");
    EXPECT_EQ(Extract({"-a", "nameless.embl"}).ExitStatus, 0);
    EXPECT_EQ(Read(PathOf("nameless.nameless_1.ptn")), "ac");
}

// An entry that the end of its source cuts short is checked for the bytes FASTA cannot carry and
// taken back as any other; the source's own error follows.
TEST_F(OddRecordsTest, AnEntryCutShortIsCheckedAsAnyOther) {
    Write("w.embl", "SQ\n a>c\n");
    const std::string refused =
        "record w_1: its chain holds '>', ';' or a NUL byte, which FASTA "
        "cannot carry; not written";
    const TProgramResult piped = Extract({"-a", "-f", "-w", "1", "-o", "-", "w.embl"});
    EXPECT_EQ(piped.ExitStatus, 1);
    EXPECT_EQ(piped.Output, "");
    EXPECT_EQ(piped.Errors,
              TargetFailure("w.embl", "standard output", refused) + Failure("w.embl", kNoEnd));
    // Into a file of entries before it, which stay.
    Write("two.embl", "ID   E1; SV 1; BP.\nSQ\n gg\n//\nSQ\n a;c\n");
    const TProgramResult file = Extract({"-a", "-f", "-o", "all.fa", "two.embl"});
    EXPECT_EQ(file.ExitStatus, 1);
    EXPECT_EQ(Read(PathOf("all.fa")), ">ENA|E1|E1.1\nGG\n");
    // An entry cut short that FASTA can carry stays, its line ended, as ever.
    Write("cut.embl", "ID   E2; SV 1; BP.\nSQ\n gg\n");
    const TProgramResult kept = Extract({"-a", "-f", "-o", "-", "cut.embl"});
    EXPECT_EQ(kept.ExitStatus, 1);
    EXPECT_EQ(kept.Output, ">ENA|E2|E2.1\nGG\n");
    EXPECT_EQ(kept.Errors, Failure("cut.embl", kNoEnd));
}

// A saved page whose last line is "//</pre>" ends inside its section: its markup, read as letters
// by the filter, is never written as header lines.
TEST_F(OddRecordsTest, ASavedPageCutShortWritesNoMarkupAsHeaderLines) {
    const TRecordsFolder folder = FindRecords(RAVELIND_RECORDS_DIR, RAVELIND_RECORDS_NAMED != 0);
    if (const std::string why = folder.SkipReason(); !why.empty()) GTEST_SKIP() << why;
    const std::string page = (folder.Path / "twoGenes.html").string();
    const TProgramResult result = Extract({"-f", "-w", "1", "-o", "-", page});
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Output, "");
    EXPECT_EQ(result.Errors, TargetFailure(page, "standard output",
                                           "record AB166866.1: its chain holds '>', ';' or a NUL "
                                           "byte, which FASTA cannot carry; not written") +
                                 Failure(page, kNoEnd));
}

TEST_F(OddRecordsTest, NulBytes) {
    // In a chain: refused as '>' and ';' are.
    const std::string nul(1, '\0');
    Write("nul.gb", "LOCUS       A\nORIGIN\n        1 a" + nul +
                        "c\n//\nLOCUS       B\nORIGIN\n        1 gg\n//\n");
    const TProgramResult chain = Extract({"-a", "-f", "-o", "-", "nul.gb"});
    EXPECT_EQ(chain.ExitStatus, 1);
    EXPECT_EQ(chain.Output, ">B\nGG\n");
    EXPECT_EQ(chain.Errors, TargetFailure("nul.gb", "standard output",
                                          "record A: its chain holds '>', ';' or a NUL byte, "
                                          "which FASTA cannot carry; not written"));
    // In an identifier: the message is whole.
    const std::string id("AB\0CD", 5);
    Write("id.gb", "LOCUS       " + id + "\nORIGIN\n        1 aa\nLOCUS       B\nORIGIN\n//\n");
    const TProgramResult named = Extract({"-a", "-f", "-o", "-", "id.gb"});
    EXPECT_EQ(named.ExitStatus, 1);
    EXPECT_EQ(named.Errors, Failure("id.gb", "record " + id +
                                                 " has no end marker (\"//\") before the next "
                                                 "record; its chain ends there"));
}

// A refused entry whose beginning never reached the compressed file leaves nothing behind, not
// even the end of a line.
TEST_F(OddRecordsTest, ARefusedEntryOfACompressedFastaFileLeavesNoLine) {
    Write("three.gb",
          "LOCUS       A\nORIGIN\n        1 aa\n//\nLOCUS       B\nORIGIN\n"
          "        1 a>a\n//\nLOCUS       C\nORIGIN\n        1 cc\n//\n");
    const TProgramResult result = Extract({"-a", "-f", "-o", "all.fa.gz", "three.gb"});
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(Gunzipped(Read(PathOf("all.fa.gz"))), ">A\nAA\n>C\nCC\n");
}

// The window's methods find no start marker in records that only the default method reads, and
// say that it reads them; a source without any section is the plain error still.
TEST_F(OddRecordsTest, TheWindowsMethodsNameTheDefaultForItsRecords) {
    Write("text.gb",
          "LOCUS       T\nORIGIN      57 bp upstream of PvuII site.\n        1 aa\n//\n");
    Write("contig.gb", "LOCUS       N\nCONTIG      join(A1.1:1..10)\n//\n");
    const struct {
        std::string Source;
        const char* Method;
        std::string Message;
    } cases[] = {
        {(kFixtures / "kipo_prt_3.embl").string(), "filter", kLayoutStart},
        {(kFixtures / "kipo_prt_3.embl").string(), "column", kLayoutStart},
        {(kFixtures / "IPI00383150.ipi").string(), "filter", kLayoutStart},
        {"text.gb", "column", kLayoutStart},
        {"text.gb", "filter", kLayoutStart},
        {"contig.gb", "filter", kNoStart},
        {"contig.gb", "column", kNoStart},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Source + " " + row.Method);
        for (const bool all : {false, true}) {
            std::vector<std::string> arguments = {"-m", row.Method, "-f", "-o", "-", row.Source};
            if (all) arguments.insert(arguments.begin(), "-a");
            const TProgramResult result = Extract(arguments);
            EXPECT_EQ(result.ExitStatus, 1);
            EXPECT_EQ(result.Errors, Failure(row.Source, row.Message));
        }
    }
}

}  // namespace
