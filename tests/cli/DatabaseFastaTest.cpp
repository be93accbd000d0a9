// FASTA of real EMBL and UniProtKB records, the test files of Debian's emboss-test: each entry's
// header line as ENA and UniProtKB write it, in their width and in upper case, every record of
// the files an entry, and records chosen from them by each kind of name.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliTest.h"
#include "FastaEntries.h"
#include "ProgramRun.h"

namespace {

// Where the emboss-test package puts its files.
const std::filesystem::path kEmbossTests = "/usr/share/EMBOSS/test";

class DatabaseFastaTest : public TCliTest {
  protected:
    // The base's SetUp runs first because GoogleTest still calls TearDown after a skip. A skip
    // raised here also keeps the test body from running, so a machine without the package reports
    // skipped tests, not failed ones.
    void SetUp() override {
        TCliTest::SetUp();
        if (!std::filesystem::is_directory(kEmbossTests)) {
            GTEST_SKIP() << "no " << kEmbossTests << " (Debian package emboss-test)";
        }
    }
};

TEST_F(DatabaseFastaTest, EveryEntryAsItsDatabaseWritesIt) {
    // The GN group is optional because not every record names a gene: ACTC_TAKRU below goes from
    // OX straight to PE. Excluding braces from the free text makes a header fail if an evidence
    // tag such as {ECO:...} is left in it.
    const std::regex uniProt(
        R"(>(sp|tr)\|[A-Z0-9]+\|[A-Z0-9]+_[A-Z0-9]+ [^{}]+ OS=[^{}]+ OX=[0-9]+ (GN=[^{}]+ )?PE=[1-5] SV=[0-9]+)");
    // The back-reference \1 demands the same accession twice, the second time with its version, as
    // in X59796|X59796.1.
    const std::regex ena(R"(>ENA\|([A-Z0-9]+)\|\1\.[0-9]+ .+)");
    const struct {
        const char* File;
        std::size_t Entries;
        std::string FirstHeader;
        // A reference, so the rows share the two compiled patterns above, which must outlive the
        // table.
        const std::regex& Form;
    } cases[] = {
        {"swiss/seq.dat", 100,
         ">sp|P15455|CRU4_ARATH 12S seed storage protein CRU4 OS=Arabidopsis thaliana OX=3702 "
         "GN=CRU4 PE=1 SV=2",
         uniProt},
        {"swnew/trembl.dat", 9,
         ">tr|O42495|O42495_TAKRU SkmBOP OS=Takifugu rubripes OX=31033 GN=skmBOP PE=4 SV=2",
         uniProt},
        {"embl/hum1.dat", 21, ">ENA|X59796|X59796.1 H.sapiens mRNA for cadherin-5", ena},
        {"embl/pro.dat", 10,
         ">ENA|J01636|J01636.1 E.coli lactose operon with lacI, lacZ, lacY and lacA genes.", ena},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.File);
        const TProgramResult result =
            Extract({"-a", "-f", "-o", "-", (kEmbossTests / row.File).string()});
        EXPECT_EQ(result.ExitStatus, 0) << result.Errors;
        const std::vector<TFastaEntry> entries = FastaEntriesOf(result.Output);
        // Fatal on a mismatch, since front() below needs at least one entry.
        ASSERT_EQ(entries.size(), row.Entries);
        EXPECT_EQ(entries.front().Header, row.FirstHeader);
        for (const TFastaEntry& entry : entries) {
            EXPECT_TRUE(std::regex_match(entry.Header, row.Form)) << entry.Header;
            // Checked on its own because find_first_not_of returns npos for an empty string too,
            // so the letter check below would pass an empty chain.
            ASSERT_FALSE(entry.Residues.empty()) << entry.Header;
            EXPECT_EQ(entry.Residues.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ*"),
                      std::string::npos)
                << entry.Header;
            // Every line but the last is full.
            for (std::size_t line = 0; line + 1 < entry.LineLengths.size(); ++line) {
                ASSERT_EQ(entry.LineLengths[line], 60u) << entry.Header;
            }
            // A chain of 130 residues gives lines of 60, 60 and 10; one of 120 ends on a full
            // line, hence at most 60 and not fewer.
            EXPECT_LE(entry.LineLengths.back(), 60u) << entry.Header;
        }
    }
}

TEST_F(DatabaseFastaTest, RecordsChosenByEachKindOfName) {
    const std::string swiss = (kEmbossTests / "swiss/seq.dat").string();
    const std::string embl = (kEmbossTests / "embl/hum1.dat").string();
    // The names are, in turn, an accession, an entry name, an accession with version, an accession
    // alone, and one that neither source has.
    const TProgramResult result =
        Extract({"-a", "-f", "-o", "-", "--id", "P15455", "--id", "ACTC_TAKRU", "--id", "X59796.1",
                 "--id", "L22968", "--id", "P99999", swiss, embl});
    // One unmatched ID makes the status 1, yet the four records found are still written.
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Errors, Failure("P99999", "no record of this ID in any source"));
    std::vector<std::string> headers;
    for (const TFastaEntry& entry : FastaEntriesOf(result.Output)) {
        headers.push_back(entry.Header);
    }
    // Comparing whole vectors also catches a doubled, surplus or misplaced entry.
    EXPECT_EQ(headers,
              (std::vector<std::string>{
                  ">sp|P15455|CRU4_ARATH 12S seed storage protein CRU4 OS=Arabidopsis thaliana "
                  "OX=3702 GN=CRU4 PE=1 SV=2",
                  ">sp|P53480|ACTC_TAKRU Actin, alpha cardiac OS=Takifugu rubripes OX=31033 PE=2 "
                  "SV=1",
                  ">ENA|X59796|X59796.1 H.sapiens mRNA for cadherin-5",
                  ">ENA|L22968|L22968.1 Homo sapiens acidic growth fibroblast growth factor "
                  "(aFGF) gene sequence.",
              }));
    // Without --fasta the records' files are named by ACCESSION.VERSION, UniProtKB's by the
    // accession.
    std::filesystem::copy_file(swiss, PathOf("seq.dat"));
    std::filesystem::copy_file(embl, PathOf("hum1.dat"));
    // Neither ID is spelled as its target is: the entry name CRU4_ARATH leads to P15455, and the
    // bare X59796 gains its version .1.
    EXPECT_EQ(
        Extract({"-a", "--id", "CRU4_ARATH", "--id", "X59796", "seq.dat", "hum1.dat"}).ExitStatus,
        0);
    EXPECT_TRUE(Exists(PathOf("seq.P15455.ptn")));
    EXPECT_TRUE(Exists(PathOf("hum1.X59796.1.ptn")));
}

}  // namespace
