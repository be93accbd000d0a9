// The feature tables of GenBank and EMBL records, line by line and in pieces: keys, locations
// over several lines, qualifiers with and without values, quoting, and where a table ends.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "features/FeatureTable.h"

namespace {

std::vector<TFeature> Read(const std::vector<std::string>& lines, std::size_t piece = 1000) {
    std::vector<TFeature> features;
    TFeatureTableReader reader([&](TFeature& feature) { features.push_back(feature); });
    for (const std::string& line : lines) {
        for (std::size_t at = 0; at < line.size(); at += piece) {
            reader.Feed(std::string_view(line).substr(at, piece));
        }
        reader.EndLine();
    }
    reader.Finish();
    return features;
}

const std::vector<std::string> kGenBank = {
    "LOCUS       NC_005816               9609 bp    DNA     circular CON 10-JUN-2013",
    "  ORGANISM  Yersinia pestis",
    "     source  not in a table yet",
    "FEATURES             Location/Qualifiers",
    "     source          1..9609",
    "                     /organism=\"Yersinia pestis biovar Microtus str. 91001\"",
    "                     /mol_type=\"genomic DNA\"",
    "     CDS             complement(join(4918..5163,",
    "                     2691..4571))",
    "                     /locus_tag=\"YP_pPCP03\"",
    R"(                     /note="a ""quoted"" word, and a note over)",
    "                     /two lines\"",
    "                     /pseudo",
    "                     /transl_except=(pos:complement(4920..",
    "                     4922),aa:Sec)",
    "\t\t     /codon_start=1",
    std::string(21, ' ') +
        R"(/translation="MVTFETVMEIKILHKQGMSSRAIARELGISRNTVKRYLQAKSEPPKYTPRPAVASLLDEY)",
    "                     RDYIRQRIADAHPYKIPATVIAREIRDQGYRGG\"",
    "     gene            <1..>20",
    "ORIGIN      ",
    "     misc        1..2",
};

void CheckGenBank(const std::vector<TFeature>& features) {
    ASSERT_EQ(features.size(), 3u);
    EXPECT_EQ(features[0].Key, "source");
    EXPECT_EQ(features[0].Location, "1..9609");
    EXPECT_EQ(*features[0].Find("organism"), "Yersinia pestis biovar Microtus str. 91001");
    const TFeature& cds = features[1];
    EXPECT_EQ(cds.Key, "CDS");
    EXPECT_EQ(cds.Location, "complement(join(4918..5163,2691..4571))");
    EXPECT_EQ(*cds.Find("locus_tag"), "YP_pPCP03");
    EXPECT_EQ(*cds.Find("note"), "a \"quoted\" word, and a note over /two lines");
    ASSERT_TRUE(cds.Has("pseudo"));
    EXPECT_EQ(*cds.Find("pseudo"), "");
    EXPECT_EQ(*cds.Find("transl_except"), "(pos:complement(4920..4922),aa:Sec)");
    EXPECT_EQ(*cds.Find("codon_start"), "1");
    EXPECT_EQ(*cds.Find("translation"),
              "MVTFETVMEIKILHKQGMSSRAIARELGISRNTVKRYLQAKSEPPKYTPRPAVASLLDEYRDYIRQRIADAHPYKIPATVIAR"
              "EIRDQGYRGG");
    EXPECT_EQ(cds.Qualifiers.size(), 6u);
    EXPECT_FALSE(cds.Has("nothing"));
    EXPECT_EQ(features[2].Key, "gene");
    EXPECT_EQ(features[2].Location, "<1..>20");
    EXPECT_TRUE(features[2].Qualifiers.empty());
}

TEST(FeatureTableTest, ReadsGenBanksTable) {
    CheckGenBank(Read(kGenBank));
    // Whatever pieces the lines come in.
    CheckGenBank(Read(kGenBank, 1));
    CheckGenBank(Read(kGenBank, 7));
}

TEST(FeatureTableTest, PassesOverTheKeysNotKept) {
    for (const std::vector<std::string>& kept :
         {std::vector<std::string>{"CDS"}, std::vector<std::string>{"gene", "tRNA"}}) {
        std::vector<TFeature> features;
        TFeatureTableReader reader([&](TFeature& feature) { features.push_back(feature); });
        reader.KeepOnly(kept);
        for (const std::string& line : kGenBank) reader.Line(line);
        reader.Finish();
        ASSERT_EQ(features.size(), 1u);
        EXPECT_EQ(features[0].Key, kept.front());
        const std::vector<TFeature> every = Read(kGenBank);
        const TFeature& same = kept.front() == "CDS" ? every[1] : every[2];
        EXPECT_EQ(features[0].Location, same.Location);
        ASSERT_EQ(features[0].Qualifiers.size(), same.Qualifiers.size());
        for (std::size_t i = 0; i < same.Qualifiers.size(); ++i) {
            EXPECT_EQ(features[0].Qualifiers[i].Value, same.Qualifiers[i].Value);
        }
    }
}

// A qualifier not kept is passed over whole: a line inside its quoted value that looks like a
// kept qualifier is the value's.
TEST(FeatureTableTest, PassesOverTheQualifiersNotKept) {
    const std::vector<std::string> lines = {
        "FEATURES             Location/Qualifiers",
        "     CDS             1..30",
        "                     /note=\"passed over, and so is its next line",
        "                     /translation=\"NOTHING\" of the feature's",
        "                     own\"",
        "                     /locus_tag=\"T_1\"",
        "                     /inference=ab initio",
        "                     prediction",
        "                     /translation=\"MK",
        "                     L\"",
        "     CDS             2..4",
    };
    for (const std::size_t piece : {std::size_t{1000}, std::size_t{1}, std::size_t{7}}) {
        std::vector<TFeature> features;
        TFeatureTableReader reader([&](TFeature& feature) { features.push_back(feature); });
        reader.KeepQualifiers({"translation", "locus_tag"});
        for (const std::string& line : lines) {
            for (std::size_t at = 0; at < line.size(); at += piece) {
                reader.Feed(std::string_view(line).substr(at, piece));
            }
            reader.EndLine();
        }
        reader.Finish();
        ASSERT_EQ(features.size(), 2u);
        EXPECT_EQ(features[0].Location, "1..30");
        ASSERT_EQ(features[0].Qualifiers.size(), 2u);
        EXPECT_EQ(*features[0].Find("locus_tag"), "T_1");
        EXPECT_EQ(*features[0].Find("translation"), "MKL");
        EXPECT_EQ(features[1].Location, "2..4");
        EXPECT_TRUE(features[1].Qualifiers.empty());
    }
}

TEST(FeatureTableTest, ReadsEmblsFtLines) {
    const std::vector<std::string> lines = {
        "ID   X56734; SV 1; linear; mRNA; STD; PLN; 1859 BP.",
        "FH   Key             Location/Qualifiers",
        "FH",
        "FT   source          1..1859",
        "FT                   /db_xref=\"taxon:3702\"",
        "FT   CDS             14..1495",
        "FT                   /product=\"beta-glucosidase\"",
        "FT                   /protein_id=\"CAA40058.1\"",
        "FT                   /translation=\"MKTGDS\"",
        "XX",
        "SQ   Sequence 1859 BP; 609 A; 314 C; 355 G; 581 T; 0 other;",
    };
    const std::vector<TFeature> features = Read(lines);
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(features[1].Key, "CDS");
    EXPECT_EQ(features[1].Location, "14..1495");
    EXPECT_EQ(*features[1].Find("protein_id"), "CAA40058.1");
    EXPECT_EQ(*features[1].Find("translation"), "MKTGDS");
}

TEST(FeatureTableTest, EndsAFeatureAtTheNextKeyAndTheTableAtAnyOtherLine) {
    const std::vector<TFeature> features = Read({
        "FEATURES             Location/Qualifiers",
        "     CDS             1..9",
        "                     /product=\"ends at the next line's key\"",
        "     tRNA            10..20",
        "BASE COUNT     1 a",
        "     CDS             30..40",
        "FEATURES             Location/Qualifiers",
        "     rRNA            50..60",
    });
    ASSERT_EQ(features.size(), 3u);
    EXPECT_EQ(features[0].Key, "CDS");
    EXPECT_EQ(features[1].Key, "tRNA");
    EXPECT_EQ(features[2].Key, "rRNA");
}

TEST(FeatureTableTest, CutsAFeatureBeyondItsLimit) {
    std::vector<std::string> lines = {"FEATURES             Location/Qualifiers",
                                      "     CDS             1..9",
                                      "                     /translation=\"M"};
    const std::string residues(58, 'A');
    for (std::size_t size = 0; size <= TFeatureTableReader::kFeatureLimit; size += 58) {
        lines.push_back(std::string(21, ' ') + residues);
    }
    lines.push_back(std::string(21, ' ') + "K\"");
    lines.push_back("     gene            1..9");
    const std::vector<TFeature> features = Read(lines);
    ASSERT_EQ(features.size(), 2u);
    EXPECT_TRUE(features[0].Cut);
    EXPECT_LE(features[0].Find("translation")->size(), TFeatureTableReader::kFeatureLimit);
    EXPECT_FALSE(features[1].Cut);
}

}  // namespace
