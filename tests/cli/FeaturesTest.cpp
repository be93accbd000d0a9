// The features of annotated records from the command line: each output's entries exactly, the
// features that fail or lie on other records, the check of translations, the targets' names,
// compression, the choice of a CDS by its names, the options' rules, and the memory of the
// proteins of a record whose feature table is larger than the memory a run may take.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "CliTest.h"
#include "Compressed.h"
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
    ">lcl|TEST1.1_prot_T_0002_2 [locus_tag=T_0002] [location=complement(10..18)] [gbkey=CDS]\nMP\n"
    ">lcl|TEST1.1_prot_T_0003_3 [locus_tag=T_0003] [location=join(28..30,1..6)] [gbkey=CDS]\nMMK\n";
// Its CDS are counted on from the first record's four: NCBI numbers a file's features through
// all its records.
const std::string kSecondProteins =
    ">lcl|TEST2.3_prot_XP_000007.1_7 [locus_tag=T_0007] [protein_id=XP_000007.1] "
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

// Each CDS is written as it is read, before its record's sequence: a record without a sequence
// section (as a contig's or a project's) gives its proteins too, and the next record's entries
// are named after their own record, numbered on from the one before.
TEST_F(FeaturesTest, ProteinsOfARecordWithoutSequence) {
    const std::string sectionless =
        "LOCUS       NOSEQ                     30 bp    DNA     linear   BCT 01-JAN-2026\n"
        "VERSION     NOSEQ.1\n"
        "FEATURES             Location/Qualifiers\n"
        "     CDS             1..30\n"
        "                     /translation=\"MW\"\n"
        "//\n";
    Write("both.gb", sectionless + kSecondRecord);
    const TProgramResult run = Extract({"--proteins", "-a", "-q", "-o", "-", "both.gb"});
    EXPECT_EQ(run.Output,
              ">lcl|NOSEQ.1_prot_1 [location=1..30] [gbkey=CDS]\nMW\n"
              ">lcl|TEST2.3_prot_XP_000007.1_4 [locus_tag=T_0007] "
              "[protein_id=XP_000007.1] [location=1..12] [gbkey=CDS]\nMEL\n");
    // Failures name the record they are in.
    EXPECT_NE(run.Errors.find("both.gb: record TEST2.3: CDS T_0005 at 40..45: "),
              std::string::npos);
    EXPECT_EQ(run.Errors.find("NOSEQ"), std::string::npos);
}

TEST_F(FeaturesTest, BasesTranslationsAndOtherKeys) {
    const TProgramResult cds = Extract({"--cds", "-o", "-", "rec.gb"});
    EXPECT_EQ(
        cds.Output,
        ">lcl|TEST1.1_cds_XP_000001.1_1 [gene=abcA] [locus_tag=T_0001] "
        "[protein=first protein] [protein_id=XP_000001.1] [location=1..9] [gbkey=CDS]\n"
        "ATGAAATAG\n"
        ">lcl|TEST1.1_cds_T_0002_2 [locus_tag=T_0002] [location=complement(10..18)] [gbkey=CDS]\n"
        "ATGCCCTAA\n"
        ">lcl|TEST1.1_cds_T_0003_3 [locus_tag=T_0003] [location=join(28..30,1..6)] [gbkey=CDS]\n"
        "ATGATGAAA\n");
    EXPECT_EQ(cds.ExitStatus, 0);

    const TProgramResult translated = Extract({"--translate", "-a", "-o", "-", "rec.gb"});
    EXPECT_EQ(translated.Output, kFirstProteins + kSecondProteins);
    EXPECT_EQ(translated.ExitStatus, 1);

    // A /transl_except out of the reading frame is not applied, and said so in one line.
    std::string outOfFrame = kFirstRecord;
    outOfFrame.insert(outOfFrame.find("                     /translation=\"MK\""),
                      "                     /transl_except=(pos:2..4,aa:Sec)\n");
    Write("frame.gb", outOfFrame);
    for (const char* option : {"--translate", "--check-translations"}) {
        SCOPED_TRACE(option);
        const TProgramResult framed = Extract({option, "frame.gb"});
        EXPECT_EQ(
            framed.Errors,
            Failure("frame.gb", "1 feature on another record passed over") +
                Failure("frame.gb", "1 /transl_except out of its CDS's reading frame not applied"));
        EXPECT_EQ(framed.ExitStatus, 0);
    }
    EXPECT_NE(Extract({"--translate", "-o", "-", "frame.gb"}).Output.find("[gbkey=CDS]\nMK\n"),
              std::string::npos);

    const TProgramResult trna =
        Extract({"--features", "tRNA,rRNA", "--keep-case", "-w", "4", "-o", "-", "rec.gb"});
    EXPECT_EQ(trna.Output,
              ">lcl|TEST1.1_trna_1 [product=tRNA-Gly] [location=19..27] [gbkey=tRNA]\n"
              "gggc\nccaa\na\n");
    EXPECT_EQ(trna.ExitStatus, 0);

    // A CDS among the keys is written as --cds writes it, named by its protein or locus tag.
    const TProgramResult withCds = Extract({"--features", "tRNA,CDS", "-o", "-", "rec.gb"});
    const std::string trnaEntry =
        ">lcl|TEST1.1_trna_1 [product=tRNA-Gly] [location=19..27] [gbkey=tRNA]\nGGGCCCAAA\n";
    const std::size_t third = cds.Output.find(">lcl|TEST1.1_cds_T_0003_3");
    ASSERT_NE(third, std::string::npos);
    EXPECT_EQ(withCds.Output, cds.Output.substr(0, third) + trnaEntry + cds.Output.substr(third));
    EXPECT_EQ(withCds.ExitStatus, 0);
}

// Every qualifier a header names is read: an ncRNA's class comes after its product.
TEST_F(FeaturesTest, AnNcRnaWithItsClass) {
    Write("ncrna.gb",
          "LOCUS       NCR                       30 bp    DNA     linear   BCT 01-JAN-2026\n"
          "ACCESSION   NCR\n"
          "VERSION     NCR.1\n"
          "FEATURES             Location/Qualifiers\n"
          "     ncRNA           1..12\n"
          "                     /ncRNA_class=\"snRNA\"\n"
          "                     /note=\"not in the header\"\n"
          "                     /product=\"U1 spliceosomal RNA\"\n"
          "ORIGIN      \n"
          "        1 atgaaatagt tagggcatgg gcccaaaatg\n"
          "//\n");
    const TProgramResult ncrna = Extract({"--features", "ncRNA", "-o", "-", "ncrna.gb"});
    EXPECT_EQ(ncrna.Output,
              ">lcl|NCR.1_ncrna_1 [product=U1 spliceosomal RNA] [ncRNA_class=snRNA] "
              "[location=1..12] [gbkey=ncRNA]\nATGAAATAGTTA\n");
    EXPECT_EQ(ncrna.ExitStatus, 0);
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

    // A protein cut short, in the singular.
    std::string shorter = kFirstRecord;
    shorter.replace(shorter.find("/translation=\"MK\""), 17, "/translation=\"M\"");
    Write("shorter.gb", shorter);
    EXPECT_EQ(Extract({"--check-translations", "shorter.gb"}).Errors,
              Failure("shorter.gb",
                      "record TEST1.1: CDS XP_000001.1 at 1..9: its /translation differs from the "
                      "translation of its location from residue 2 (1 residue given, 2 "
                      "translated)") +
                  Failure("shorter.gb", "1 feature on another record passed over"));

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

    // A CDS without a /translation has nothing to be checked against: counted, so that a file
    // without any is not taken for a clean one.
    std::string untranslated = kFirstRecord;
    untranslated.erase(untranslated.find("                     /translation=\"MP\""), 39);
    Write("untranslated.gb", untranslated);
    const TProgramResult unchecked = Extract({"--check-translations", "untranslated.gb"});
    EXPECT_EQ(unchecked.Errors,
              Failure("untranslated.gb", "1 feature on another record passed over") +
                  Failure("untranslated.gb", "1 CDS without /translation passed over"));
    EXPECT_EQ(unchecked.ExitStatus, 0);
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
    // xz and zstd by the target's name as gzip, for the proteins (written as they are read) and
    // for the bases (written at each record's end).
    const struct {
        std::vector<std::string> Arguments;
        const char* Target;
        TCompression Compression;
        std::string Entries;
    } kCompressed[] = {
        {{"--proteins", "-a"}, "all.faa.xz", cpXz, kFirstProteins + kSecondProteins},
        {{"--cds"}, "first.ffn.zst", cpZstd, ""},
    };
    const std::string bases = Extract({"--cds", "-q", "-o", "-", "rec.gb"}).Output;
    ASSERT_FALSE(bases.empty());
    for (const auto& row : kCompressed) {
        SCOPED_TRACE(row.Target);
        std::vector<std::string> arguments = row.Arguments;
        for (const char* word : {"-q", "-o", row.Target, "rec.gb"}) arguments.emplace_back(word);
        Extract(arguments);
        const std::string stored = Read(PathOf(row.Target));
        EXPECT_EQ(CompressionOf(stored), row.Compression);
        EXPECT_EQ(Decompressed(row.Compression, stored), row.Entries.empty() ? bases : row.Entries);
    }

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
         ">lcl|TEST1.1_prot_T_0002_2 [locus_tag=T_0002] [location=complement(10..18)] "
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

// NCBI's cds_from_genomic.fna of influenza A PR8 and its eight records, rebuilt from the file's
// lines (tests/features/SOURCES.md): NCBI counts a file's CDS through all its records, 1 to 12.
const std::filesystem::path kFeatureData =
    std::filesystem::path(RAVELIND_SOURCE_DIR) / "tests/features/data";
const std::string kInfluenza = (kFeatureData / "influenza/pr8.gb.gz").string();

// The entries of a FASTA text, each from its '>' on.
std::vector<std::string> EntriesOf(std::string_view fasta) {
    std::vector<std::string> entries;
    for (std::size_t at = 0; at < fasta.size();) {
        const std::size_t next = std::min(fasta.find("\n>", at), fasta.size() - 1) + 1;
        entries.emplace_back(fasta.substr(at, next - at));
        at = next;
    }
    return entries;
}

// The header lines of a FASTA text, `_cds_` in their names made `entry`.
std::string HeadersOf(std::string_view fasta, std::string_view entry = "_cds_") {
    std::string headers;
    for (const std::string& each : EntriesOf(fasta)) {
        std::string header = each.substr(0, each.find('\n') + 1);
        if (const std::size_t at = header.find("_cds_"); at != std::string::npos) {
            header.replace(at, 5, entry);
        }
        headers += header;
    }
    return headers;
}

TEST_F(FeaturesTest, NumbersAFilesFeaturesThroughAllItsRecordsAsNcbi) {
    const std::string ncbi =
        Gunzipped(Read((kFeatureData / "influenza/pr8.cds_from_genomic.fna.gz").string()));
    const std::vector<std::string> entries = EntriesOf(ncbi);
    ASSERT_EQ(entries.size(), 12U);
    EXPECT_EQ(Extract({"--cds", "-a", "-o", "-", kInfluenza}).Output, ncbi);
    // The proteins are written as their CDS are read, the translations at their record's end.
    EXPECT_EQ(HeadersOf(Extract({"--proteins", "-a", "-o", "-", kInfluenza}).Output),
              HeadersOf(ncbi, "_prot_"));
    EXPECT_EQ(HeadersOf(Extract({"--translate", "-a", "-o", "-", kInfluenza}).Output),
              HeadersOf(ncbi, "_prot_"));

    // The records and CDS passed over count too: an entry has its name whichever are written.
    const struct {
        std::vector<std::string> Arguments;
        std::string Entries;  // NCBI's, made proteins' where `_prot_`
        const char* Entry;
    } kChosen[] = {
        {{"--cds", "--id", "NC_002021.1"}, entries[1] + entries[2], "_cds_"},
        {{"--cds", "-a", "--id", "NC_002020.1"}, entries[10] + entries[11], "_cds_"},
        {{"--cds", "-a", "--id", "FLUAVs3gp2"}, entries[4], "_cds_"},
        {{"--proteins", "-a", "--id", "NP_040986.1"}, entries[3], "_prot_"},
        {{"--proteins", "--id", "NC_002016.1"}, entries[8] + entries[9], "_prot_"},
        {{"--translate", "-a", "--id", "YP_418248.1"}, entries[2], "_prot_"},
    };
    for (const auto& row : kChosen) {
        std::vector<std::string> arguments = row.Arguments;
        SCOPED_TRACE(arguments.back());
        arguments.insert(arguments.end(), {"-q", "-o", "-", kInfluenza});
        const std::string output = Extract(arguments).Output;
        if (std::string_view(row.Entry) == "_cds_") {
            EXPECT_EQ(output, row.Entries);
        } else {
            EXPECT_EQ(HeadersOf(output), HeadersOf(row.Entries, "_prot_"));
        }
    }

    // Each source counts from 1, as each of NCBI's files does, on one thread or several.
    std::filesystem::copy_file(kInfluenza, PathOf("a.gb.gz"));
    std::filesystem::copy_file(kInfluenza, PathOf("b.gb.gz"));
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        EXPECT_EQ(Extract({"--cds", "-a", "-j", jobs, "-o", "-", "a.gb.gz", "b.gb.gz"}).Output,
                  ncbi + ncbi);
        EXPECT_EQ(
            HeadersOf(
                Extract({"--proteins", "-a", "-j", jobs, "-o", "-", "a.gb.gz", "b.gb.gz"}).Output),
            HeadersOf(ncbi + ncbi, "_prot_"));
        std::filesystem::create_directory(PathOf(jobs));
        EXPECT_EQ(Extract({"--cds", "-a", "-j", jobs, "-d", jobs, "a.gb.gz", "b.gb.gz"}).ExitStatus,
                  0);
        EXPECT_EQ(Read(PathOf(std::string(jobs) + "/a.ffn")), ncbi);
        EXPECT_EQ(Read(PathOf(std::string(jobs) + "/b.ffn")), ncbi);
    }
}

// Other keys are counted the same way, each key on its own.
TEST_F(FeaturesTest, NumbersOtherKeysThroughAllRecords) {
    std::string third = kFirstRecord;
    for (std::size_t at = 0; (at = third.find("TEST1", at)) != std::string::npos;) {
        third.replace(at, 5, "TEST3");
    }
    Write("trna.gb", kFirstRecord + kSecondRecord + third);
    const std::string first =
        ">lcl|TEST1.1_trna_1 [product=tRNA-Gly] [location=19..27] "
        "[gbkey=tRNA]\nGGGCCCAAA\n";
    const std::string second =
        ">lcl|TEST3.1_trna_2 [product=tRNA-Gly] [location=19..27] "
        "[gbkey=tRNA]\nGGGCCCAAA\n";
    EXPECT_EQ(Extract({"--features", "tRNA", "-a", "-q", "-o", "-", "trna.gb"}).Output,
              first + second);
    EXPECT_EQ(Extract({"--features", "tRNA", "-q", "-o", "-", "--id", "TEST3.1", "trna.gb"}).Output,
              second);
    // The CDS of the third record follow the seven of the two before.
    EXPECT_TRUE(Extract({"--cds", "-q", "-o", "-", "--id", "TEST3.1", "trna.gb"})
                    .Output.starts_with(">lcl|TEST3.1_cds_XP_000001.1_8 "));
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

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Writes one record to `path`: a CDS whose /translation of 4,002,001 residues is near the most
// read of a feature, then `count` CDS, each with a /translation of 1,161 residues over 20 lines,
// a CDS at a time: what the test holds counts for the program it starts too (the kernel
// counts the pages a child has before its exec among the child's).
void WriteRecordOfManyProteins(const std::string& path, int count) {
    std::ofstream file(path, std::ios::binary);
    file << "LOCUS       HUGE                      30 bp    DNA     linear   BCT 01-JAN-2026\n"
            "ACCESSION   HUGE\n"
            "VERSION     HUGE.1\n"
            "FEATURES             Location/Qualifiers\n";
    const std::string indent(21, ' ');
    const std::string residues(58, 'A');
    file << "     CDS             1..30\n" << indent << "/translation=\"M" << residues << "\n";
    for (int i = 1; i < 69'000; ++i)
        file << indent << residues << (i + 1 == 69'000 ? "\"\n" : "\n");
    for (int n = 1; n <= count; ++n) {
        file << "     CDS             1..30\n"
             << indent << "/locus_tag=\"H_" << n << "\"\n"
             << indent << "/translation=\"M";
        for (int i = 0; i < 20; ++i) {
            if (i > 0) file << indent;
            file << residues << (i == 19 ? "\"\n" : "\n");
        }
    }
    file << "ORIGIN\n        1 atgaaatagc atgaaatagc atgaaatagc\n//\n";
}

// Writes one record to `path` whose LOCUS line states 30 bases but whose sequence section holds
// `lines` lines of 60 letters, beginning with a CDS of ten codons; a line at a time, as above.
void WriteRecordLongerThanItSays(const std::string& path, int lines) {
    std::ofstream file(path, std::ios::binary);
    file << "LOCUS       LONG                      30 bp    DNA     linear   BCT 01-JAN-2026\n"
            "ACCESSION   LONG\n"
            "VERSION     LONG.1\n"
            "FEATURES             Location/Qualifiers\n"
            "     CDS             1..30\n"
            "                     /locus_tag=\"L_1\"\n"
            "ORIGIN\n";
    file << "        1 atgaaacccg ggttttaaat gccccccccc cccccccccc cccccccccc cccccccccc\n";
    for (int i = 1; i < lines; ++i) {
        file << "       61 acgtacgtac acgtacgtac acgtacgtac acgtacgtac acgtacgtac acgtacgtac\n";
    }
    file << "//\n";
}

// The peak memory of the program run with `arguments` in `folder`, in KiB, and its exit status.
std::pair<long, int> PeakOfRun(const std::vector<std::string>& arguments,
                               const std::string& folder) {
    TProgramStart start;
    start.Arguments = arguments;
    start.WorkingFolder = folder;
    const pid_t child = StartProgram(RAVELIND_EXTRACT_PROGRAM, start);
    if (child <= 0) return {0, -1};
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return {0, -1};
    // ru_maxrss is in KiB.
    return {usage.ru_maxrss, WEXITSTATUS(status)};
}

}  // namespace

// The proteins need no letters and no more than one feature at a time: a record of 40 MiB of
// CDS, one of them as long as a feature may be, is written in the memory of any other run, whose
// peak the kernel reports for the child.
TEST_F(FeaturesTest, ProteinsOfAHugeRecordInLittleMemory) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' own memory is no measure of the program's";
    constexpr int kCount = 30'000;
    WriteRecordOfManyProteins(PathOf("huge.gb"), kCount);
    ASSERT_GT(std::filesystem::file_size(PathOf("huge.gb")), std::uintmax_t{40} << 20);
    TProgramStart start;
    start.Arguments = {"--proteins", "-q", "-o", "huge.faa", "huge.gb"};
    start.WorkingFolder = Folder().string();
    const pid_t child = StartProgram(RAVELIND_EXTRACT_PROGRAM, start);
    ASSERT_GT(child, 0);
    int status = 0;
    rusage usage{};
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string proteins = Read(PathOf("huge.faa"));
    EXPECT_EQ(std::count(proteins.begin(), proteins.end(), '>'), kCount + 1);
    EXPECT_NE(proteins.find(std::string(80, 'A') + "\n" + std::string(1, 'A') +
                            "\n>lcl|HUGE.1_prot_H_1_2 "),
              std::string::npos);
    EXPECT_TRUE(proteins.ends_with(std::string(1, '\n') + std::string(41, 'A') + "\n"));
    EXPECT_NE(proteins.find(">lcl|HUGE.1_prot_H_30000_30001 [locus_tag=H_30000] [location=1..30] "
                            "[gbkey=CDS]\nMAAA"),
              std::string::npos);
    // ru_maxrss is in KiB.
    EXPECT_LT(usage.ru_maxrss, 16 << 10);
}

// The bases need the record's letters, and no more than 16 MiB beside them, also where the
// LOCUS line states far fewer than the section holds: the letters' room grows without a copy of
// what it holds (a copy would stand beside it, twice the letters at its peak).
TEST_F(FeaturesTest, BasesOfARecordLongerThanItSaysInTheLettersAndLittleMore) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' own memory is no measure of the program's";
    // 33 MiB of letters: just past where a room doubled from the stated length would have
    // been copied.
    constexpr int kLines = (33 << 20) / 60;
    WriteRecordLongerThanItSays(PathOf("long.gb"), kLines);
    const auto [peak, status] =
        PeakOfRun({"--cds", "-q", "-o", "long.ffn", "long.gb"}, Folder().string());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Read(PathOf("long.ffn")),
              ">lcl|LONG.1_cds_L_1_1 [locus_tag=L_1] [location=1..30] [gbkey=CDS]\n"
              "ATGAAACCCGGGTTTTAAATGCCCCCCCCC\n");
    constexpr long kLettersKiB = std::int64_t{kLines} * 60 / 1024;
    EXPECT_LT(peak, kLettersKiB + (16 << 10));
}
