// The features of annotated records from the command line: each output's entries exactly, the
// features that fail or lie on other records, the check of translations, the targets' names,
// compression, the choice of a CDS by its names, and the options' rules.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliTest.h"
#include "Gzip.h"
#include "ProgramRun.h"

namespace {

// A circular record whose last CDS runs over its origin, and whose fourth lies partly on
// another record; then a linear one with a CDS past its end, a malformed location and a good CDS.
const std::string kFirstRecord =
    "LOCUS       TEST1                     30 bp    DNA     circular BCT 01-JAN-2026\n"
    "DEFINITION  A test record.\n"
    "ACCESSION   TEST1\n"
    "VERSION     TEST1.1\n"
    "FEATURES             Location/Qualifiers\n"
    "     source          1..30\n"
    "                     /organism=\"test\"\n"
    "     CDS             1..9\n"
    "                     /gene=\"abcA\"\n"
    "                     /locus_tag=\"T_0001\"\n"
    "                     /product=\"first protein\"\n"
    "                     /protein_id=\"XP_000001.1\"\n"
    "                     /translation=\"MK\"\n"
    "     CDS             complement(10..18)\n"
    "                     /locus_tag=\"T_0002\"\n"
    "                     /translation=\"MP\"\n"
    "     tRNA            19..27\n"
    "                     /product=\"tRNA-Gly\"\n"
    "     CDS             join(28..30,\n"
    "                     1..6)\n"
    "                     /locus_tag=\"T_0003\"\n"
    "                     /translation=\"MMK\"\n"
    "     CDS             join(1..3,OTHER.1:1..6)\n"
    "                     /locus_tag=\"T_0004\"\n"
    "                     /translation=\"MK\"\n"
    "ORIGIN      \n"
    "        1 atgaaatagt tagggcatgg gcccaaaatg\n"
    "//\n";
const std::string kSecondRecord =
    "LOCUS       TEST2                     12 bp    DNA     linear   BCT 01-JAN-2026\n"
    "ACCESSION   TEST2\n"
    "VERSION     TEST2.3\n"
    "FEATURES             Location/Qualifiers\n"
    "     CDS             40..45\n"
    "                     /locus_tag=\"T_0005\"\n"
    "                     /translation=\"M\"\n"
    "     CDS             join(1..3,,5..6)\n"
    "     CDS             1..12\n"
    "                     /locus_tag=\"T_0007\"\n"
    "                     /protein_id=\"XP_000007.1\"\n"
    "                     /translation=\"MEL\"\n"
    "ORIGIN      \n"
    "        1 atggagctgt ga\n"
    "//\n";

const std::string kFirstProteins =
    ">lcl|TEST1.1_prot_XP_000001.1_1 [gene=abcA] [locus_tag=T_0001] [protein=first protein] "
    "[protein_id=XP_000001.1] [location=1..9] [gbkey=CDS]\nMK\n"
    ">lcl|TEST1.1_prot_2 [locus_tag=T_0002] [location=complement(10..18)] [gbkey=CDS]\nMP\n"
    ">lcl|TEST1.1_prot_3 [locus_tag=T_0003] [location=join(28..30,1..6)] [gbkey=CDS]\nMMK\n";
const std::string kSecondProteins =
    ">lcl|TEST2.3_prot_XP_000007.1_3 [locus_tag=T_0007] [protein_id=XP_000007.1] "
    "[location=1..12] [gbkey=CDS]\nMEL\n";
const std::string kRemote = Failure("rec.gb", "1 feature on another record passed over");
const std::string kSecondFailures =
    Failure("rec.gb",
            "record TEST2.3: CDS T_0005 at 40..45: 40..45 lies past the record's end (12 bases)") +
    Failure("rec.gb",
            "record TEST2.3: CDS at join(1..3,,5..6): a position expected at character 11 of "
            "'join(1..3,,5..6)'");

class FeaturesTest : public TCliTest {
  protected:
    void SetUp() override {
        TCliTest::SetUp();
        Write("rec.gb", kFirstRecord + kSecondRecord);
    }
};

TEST_F(FeaturesTest, ProteinsInNcbisLayout) {
    const TProgramResult first = Extract({"--proteins", "-o", "-", "rec.gb"});
    EXPECT_EQ(first.Output, kFirstProteins);
    EXPECT_EQ(first.Errors, kRemote);
    EXPECT_EQ(first.ExitStatus, 0);

    // Every record: the second's failing features are named, its good one is written.
    const TProgramResult all = Extract({"--proteins", "-a", "-q", "-o", "-", "rec.gb"});
    EXPECT_EQ(all.Output, kFirstProteins + kSecondProteins);
    EXPECT_EQ(all.Errors, kSecondFailures + kRemote);
    EXPECT_EQ(all.ExitStatus, 1);
}

TEST_F(FeaturesTest, BasesTranslationsAndOtherKeys) {
    const TProgramResult cds = Extract({"--cds", "-o", "-", "rec.gb"});
    EXPECT_EQ(cds.Output,
              ">lcl|TEST1.1_cds_XP_000001.1_1 [gene=abcA] [locus_tag=T_0001] "
              "[protein=first protein] [protein_id=XP_000001.1] [location=1..9] [gbkey=CDS]\n"
              "ATGAAATAG\n"
              ">lcl|TEST1.1_cds_2 [locus_tag=T_0002] [location=complement(10..18)] [gbkey=CDS]\n"
              "ATGCCCTAA\n"
              ">lcl|TEST1.1_cds_3 [locus_tag=T_0003] [location=join(28..30,1..6)] [gbkey=CDS]\n"
              "ATGATGAAA\n");
    EXPECT_EQ(cds.ExitStatus, 0);

    const TProgramResult translated = Extract({"--translate", "-a", "-o", "-", "rec.gb"});
    EXPECT_EQ(translated.Output, kFirstProteins + kSecondProteins);
    EXPECT_EQ(translated.ExitStatus, 1);

    const TProgramResult trna =
        Extract({"--features", "tRNA,rRNA", "--keep-case", "-w", "4", "-o", "-", "rec.gb"});
    EXPECT_EQ(trna.Output,
              ">lcl|TEST1.1_trna_1 [product=tRNA-Gly] [location=19..27] [gbkey=tRNA]\n"
              "gggc\nccaa\na\n");
    EXPECT_EQ(trna.ExitStatus, 0);
}

TEST_F(FeaturesTest, ChecksTranslations) {
    const TProgramResult clean = Extract({"--check-translations", "rec.gb"});
    EXPECT_EQ(clean.Output, "");
    EXPECT_EQ(clean.Errors, kRemote);
    EXPECT_EQ(clean.ExitStatus, 0);

    std::string changed = kFirstRecord;
    changed.replace(changed.find("/translation=\"MP\""), 17, "/translation=\"MQ\"");
    Write("changed.gb", changed);
    const TProgramResult differs = Extract({"--check-translations", "changed.gb"});
    EXPECT_EQ(differs.Errors,
              Failure("changed.gb",
                      "record TEST1.1: CDS T_0002 at complement(10..18): its /translation "
                      "differs from the translation of its location from residue 2 (2 residues "
                      "given, 2 translated)") +
                  Failure("changed.gb", "1 feature on another record passed over"));
    EXPECT_EQ(differs.ExitStatus, 1);

    // A CDS that says why it differs is counted, not an error.
    std::string explained = changed;
    explained.insert(explained.find("                     /translation=\"MQ\""),
                     "                     /exception=\"RNA editing\"\n");
    Write("explained.gb", explained);
    const TProgramResult counted = Extract({"--check-translations", "explained.gb"});
    EXPECT_EQ(counted.Errors,
              Failure("explained.gb", "1 feature on another record passed over") +
                  Failure("explained.gb",
                          "1 CDS whose /translation differs as the feature says it may "
                          "(/exception, /pseudo, a partial codon)"));
    EXPECT_EQ(counted.ExitStatus, 0);
}

TEST_F(FeaturesTest, TargetsNamedAfterTheSourceAndCompressed) {
    EXPECT_EQ(Extract({"--proteins", "-q", "rec.gb"}).ExitStatus, 0);
    EXPECT_EQ(Read(PathOf("rec.faa")), kFirstProteins);
    EXPECT_EQ(Extract({"--cds", "-q", "-d", ".", "rec.gb"}).ExitStatus, 0);
    EXPECT_TRUE(Read(PathOf("rec.ffn")).starts_with(">lcl|TEST1.1_cds_XP_000001.1_1 "));

    Write("copy.gb", kFirstRecord);
    EXPECT_EQ(Extract({"--proteins", "-q", "-o", "both.faa.gz", "rec.gb", "copy.gb"}).ExitStatus,
              0);
    EXPECT_EQ(Gunzipped(Read(PathOf("both.faa.gz"))), kFirstProteins + kFirstProteins);

    // The one target is never a source.
    const TProgramResult itself = Extract({"--proteins", "-o", "rec.gb", "rec.gb"});
    EXPECT_EQ(itself.ExitStatus, 2);
    EXPECT_EQ(Read(PathOf("rec.gb")), kFirstRecord + kSecondRecord);
}

TEST_F(FeaturesTest, ChoosesARecordOrACdsByItsNames) {
    struct TChoice {
        std::vector<std::string> Ids;
        std::string Output;
    };
    const TChoice kChoices[] = {
        {{"XP_000007.1"}, kSecondProteins},
        {{"T_0002"},
         ">lcl|TEST1.1_prot_2 [locus_tag=T_0002] [location=complement(10..18)] "
         "[gbkey=CDS]\nMP\n"},
        {{"TEST1.1"}, kFirstProteins},
    };
    for (const TChoice& choice : kChoices) {
        SCOPED_TRACE(choice.Ids.front());
        std::vector<std::string> arguments = {"--proteins", "-a", "-q", "-o", "-"};
        for (const std::string& id : choice.Ids) {
            arguments.push_back("--id");
            arguments.push_back(id);
        }
        arguments.push_back("rec.gb");
        EXPECT_EQ(Extract(arguments).Output, choice.Output);
    }
    const TProgramResult missing =
        Extract({"--proteins", "-q", "-o", "-", "--id", "XP_999.1", "rec.gb"});
    EXPECT_EQ(missing.Output, "");
    EXPECT_EQ(missing.ExitStatus, 1);
    EXPECT_NE(missing.Errors.find("XP_999.1: no record of this ID in any source"),
              std::string::npos);
}

TEST_F(FeaturesTest, RefusesWhatCannotGoTogether) {
    const std::vector<std::vector<std::string>> kRefused = {
        {"--proteins", "--cds", "rec.gb"},   {"--translate", "--features", "gene", "rec.gb"},
        {"--fasta", "--proteins", "rec.gb"}, {"--check-translations", "-o", "out", "rec.gb"},
        {"--features", ",", "rec.gb"},
    };
    for (const std::vector<std::string>& arguments : kRefused) {
        SCOPED_TRACE(arguments.front() + " " + arguments[1]);
        const TProgramResult refused = Extract(arguments);
        EXPECT_EQ(refused.ExitStatus, 2);
        EXPECT_TRUE(
            refused.Errors.ends_with("\nTry 'ravelind-extract --help' for more information.\n"))
            << refused.Errors;
        EXPECT_FALSE(Exists(PathOf("rec.faa")));
    }
    // --width and --keep-case serve features as they serve FASTA.
    EXPECT_EQ(
        Extract({"--proteins", "--width", "2", "-o", "-", "-q", "rec.gb"}).Output.substr(0, 3),
        ">lc");
    EXPECT_EQ(Extract({"--width", "2", "rec.gb"}).ExitStatus, 2);
}

}  // namespace
