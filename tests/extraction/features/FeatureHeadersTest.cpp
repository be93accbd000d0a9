// The header lines of NCBI's genome downloads: the identifier, each attribute where the
// feature gives it, in NCBI's order.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "features/FeatureHeaders.h"
#include "features/Location.h"

namespace {

TFeature Feature(std::string key, std::string location, std::vector<TQualifier> qualifiers) {
    TFeature feature;
    feature.Key = std::move(key);
    feature.Location = std::move(location);
    feature.Qualifiers = std::move(qualifiers);
    return feature;
}

std::string Header(const TFeature& feature, std::uint64_t number, TFeatureEntry entry) {
    return FeatureHeader("NC_000913.3", feature, ParseLocation(feature.Location), number, entry);
}

TEST(FeatureHeadersTest, WritesNcbisLayout) {
    const TFeature thrL = Feature("CDS", "190..255",
                                  {{"gene", "thrL", true},
                                   {"locus_tag", "b0001", true},
                                   {"gene_synonym", "ECK0001", true},
                                   {"codon_start", "1", true},
                                   {"transl_table", "11", true},
                                   {"product", "thr operon leader peptide", true},
                                   {"protein_id", "NP_414542.1", true},
                                   {"db_xref", "UniProtKB/Swiss-Prot:P0AD86", true},
                                   {"db_xref", "GeneID:944742", true},
                                   {"translation", "MKRISTTITTTITITTGNGAG", true}});
    EXPECT_EQ(Header(thrL, 1, feProtein),
              "lcl|NC_000913.3_prot_NP_414542.1_1 [gene=thrL] [locus_tag=b0001] "
              "[db_xref=UniProtKB/Swiss-Prot:P0AD86,GeneID:944742] "
              "[protein=thr operon leader peptide] [protein_id=NP_414542.1] [location=190..255] "
              "[gbkey=CDS]");
    EXPECT_EQ(Header(thrL, 7, feCodingBases).substr(0, 34), "lcl|NC_000913.3_cds_NP_414542.1_7 ");
}

TEST(FeatureHeadersTest, WritesTheAttributesThatApply) {
    const TFeature pseudo = Feature("CDS", "complement(join(<1..10,\n   20..30))",
                                    {{"locus_tag", "b4587", true},
                                     {"pseudo", "", false},
                                     {"codon_start", "2", true},
                                     {"transl_except", "(pos:25..27,aa:Sec)", true},
                                     {"exception", "RNA editing", true}});
    EXPECT_EQ(Header(pseudo, 3, feCodingBases),
              "lcl|NC_000913.3_cds_b4587_3 [locus_tag=b4587] [frame=2] [partial=3'] "
              "[transl_except=(pos:25..27,aa:Sec)] [exception=RNA editing] [pseudo=true] "
              "[location=complement(join(<1..10,20..30))] [gbkey=CDS]");
    const TFeature slippage =
        Feature("CDS", "join(<1..10,20..>30)", {{"ribosomal_slippage", "", false}});
    EXPECT_EQ(Header(slippage, 1, feProtein),
              "lcl|NC_000913.3_prot_1 [partial=5',3'] [exception=ribosomal slippage] "
              "[location=join(<1..10,20..>30)] [gbkey=CDS]");
    const TFeature rrna = Feature("rRNA", "4035531..4037072",
                                  {{"gene", "rrsA", true},
                                   {"product", "16S ribosomal RNA", true},
                                   {"pseudogene", "unprocessed", true}});
    EXPECT_EQ(Header(rrna, 1, feOtherBases),
              "lcl|NC_000913.3_rrna_1 [gene=rrsA] [product=16S ribosomal RNA] [pseudo=true] "
              "[location=4035531..4037072] [gbkey=rRNA]");
}

// Header lines of NCBI's own files, each with the feature it was made from as the GenBank record
// writes it (only the qualifiers the line shows, in the record's order). Where each line came
// from is in tests/features/SOURCES.md; N is the number NCBI's file gave the entry.
struct TNcbiLine {
    const char* Record;
    TFeature Feature;
    std::uint64_t Number;
    TFeatureEntry Entry;
    const char* Line;
};

TEST(FeatureHeadersTest, WritesTheLinesOfNcbisFiles) {
    const std::vector<TNcbiLine> lines = {
        // A whole cds_from_genomic.fna: several /db_xref, a /ribosomal_slippage.
        {"NC_002023.1",
         Feature("CDS", "28..2307",
                 {{"gene", "PB2", true},
                  {"locus_tag", "FLUAVs1gp1", true},
                  {"codon_start", "1", true},
                  {"product", "polymerase PB2", true},
                  {"protein_id", "NP_040987.1", true},
                  {"db_xref", "GOA:P03428", true},
                  {"db_xref", "UniProtKB/Swiss-Prot:P03428", true}}),
         1, feCodingBases,
         "lcl|NC_002023.1_cds_NP_040987.1_1 [gene=PB2] [locus_tag=FLUAVs1gp1] "
         "[db_xref=GOA:P03428,UniProtKB/Swiss-Prot:P03428] [protein=polymerase PB2] "
         "[protein_id=NP_040987.1] [location=28..2307] [gbkey=CDS]"},
        {"NC_002022.1",
         Feature("CDS", "join(25..597,599..784)",
                 {{"gene", "PA-X", true},
                  {"locus_tag", "FLUAVs3gp2", true},
                  {"ribosomal_slippage", "", false},
                  {"codon_start", "1", true},
                  {"product", "PA-X protein", true},
                  {"protein_id", "YP_006495785.1", true},
                  {"db_xref", "GeneID:13229134", true}}),
         5, feCodingBases,
         "lcl|NC_002022.1_cds_YP_006495785.1_5 [gene=PA-X] [locus_tag=FLUAVs3gp2] "
         "[db_xref=GeneID:13229134] [protein=PA-X protein] [exception=ribosomal slippage] "
         "[protein_id=YP_006495785.1] [location=join(25..597,599..784)] [gbkey=CDS]"},
        {"AF369024.2",
         Feature("CDS", "77..7501",
                 {{"codon_start", "1", true},
                  {"product", "nonstructural polyprotein", true},
                  {"protein_id", "AAN05101.1", true}}),
         1, feCodingBases,
         "lcl|AF369024.2_cds_AAN05101.1_1 [protein=nonstructural polyprotein] "
         "[protein_id=AAN05101.1] [location=77..7501] [gbkey=CDS]"},
        {"CP053601.1",
         Feature("CDS", "complement(5681..6457)",
                 {{"gene", "yaaA", true},
                  {"locus_tag", "HO397_00030", true},
                  {"product", "peroxide stress protein YaaA", true},
                  {"protein_id", "QJZ02610.1", true}}),
         6, feCodingBases,
         "lcl|CP053601.1_cds_QJZ02610.1_6 [gene=yaaA] [locus_tag=HO397_00030] "
         "[protein=peroxide stress protein YaaA] [protein_id=QJZ02610.1] "
         "[location=complement(5681..6457)] [gbkey=CDS]"},
        // Single lines quoted from NCBI's files: /transl_except before /exception.
        {"NW_023397000.1",
         Feature("CDS",
                 "complement(join(1537052..1537150,1537227..1537372,1538831..1538981,\n"
                 "                     1540823..1540961,1541079..1541181,1541277..1541400,\n"
                 "                     1546887..1546959,1552652..1552803,1557006..1557080,\n"
                 "                     1559057..1559191,1560721..1560797,1563207..1563292,\n"
                 "                     1568627..1568692,1575716..1575818,1584224..1584441,\n"
                 "                     1584443..>1584464))",
                 {{"gene", "arnt2", true},
                  {"exception", "annotated by transcript or proteomic data", true},
                  {"codon_start", "3", true},
                  {"transl_except", "(pos:22..24,aa:Gln)", true},
                  {"product", "aryl hydrocarbon receptor nuclear translocator 2", true},
                  {"protein_id", "NP_001296912.1", true},
                  {"db_xref", "GeneID:105921182", true}}),
         47107, feCodingBases,
         "lcl|NW_023397000.1_cds_NP_001296912.1_47107 [gene=arnt2] [db_xref=GeneID:105921182] "
         "[protein=aryl hydrocarbon receptor nuclear translocator 2] [frame=3] [partial=5'] "
         "[transl_except=(pos:22..24,aa:Gln)] [exception=annotated by transcript or proteomic "
         "data] [protein_id=NP_001296912.1] "
         "[location=complement(join(1537052..1537150,1537227..1537372,1538831..1538981,"
         "1540823..1540961,1541079..1541181,1541277..1541400,1546887..1546959,"
         "1552652..1552803,1557006..1557080,1559057..1559191,1560721..1560797,"
         "1563207..1563292,1568627..1568692,1575716..1575818,1584224..1584441,"
         "1584443..>1584464))] [gbkey=CDS]"},
        // A CDS without a protein: a pseudogene's by its locus tag, one without a locus tag by
        // its number alone.
        {"CP145015.1",
         Feature("CDS", "550831..553935",
                 {{"locus_tag", "V5G07_02935", true},
                  {"pseudo", "", false},
                  {"codon_start", "1", true},
                  {"product", "PLxRFG domain-containing protein", true}}),
         567, feCodingBases,
         "lcl|CP145015.1_cds_V5G07_02935_567 [locus_tag=V5G07_02935] "
         "[protein=PLxRFG domain-containing protein] [pseudo=true] [location=550831..553935] "
         "[gbkey=CDS]"},
        {"NC_000014.9",
         Feature("CDS",
                 "complement(join(105854343..105854737,105854917..105855234,\n"
                 "                     105855480..105855815,105855906..>105856217))",
                 {{"gene", "IGHM", true},
                  {"exception", "rearrangement required for product", true},
                  {"codon_start", "3", true},
                  {"db_xref", "GeneID:3507", true}}),
         92017, feCodingBases,
         "lcl|NC_000014.9_cds_92017 [gene=IGHM] [db_xref=GeneID:3507] [frame=3] [partial=5'] "
         "[exception=rearrangement required for product] "
         "[location=complement(join(105854343..105854737,105854917..105855234,"
         "105855480..105855815,105855906..>105856217))] [gbkey=CDS]"},
        {"NW_012130065.1",
         Feature("CDS", "join(<125..532,740..1100,1848..2438)",
                 {{"gene", "LOC105617575", true},
                  {"codon_start", "2", true},
                  {"product", "proton-coupled amino acid transporter 4-like", true},
                  {"protein_id", "XP_012054525.1", true},
                  {"db_xref", "GeneID:105617575", true}}),
         1, feCodingBases,
         "lcl|NW_012130065.1_cds_XP_012054525.1_1 [gene=LOC105617575] "
         "[db_xref=GeneID:105617575] [protein=proton-coupled amino acid transporter 4-like] "
         "[frame=2] [partial=5'] [protein_id=XP_012054525.1] "
         "[location=join(<125..532,740..1100,1848..2438)] [gbkey=CDS]"},
        {"MW290939.1",
         Feature("CDS", "join(227..13429,13429..>21122)",
                 {{"gene", "ORF1ab", true},
                  {"ribosomal_slippage", "", false},
                  {"codon_start", "1", true},
                  {"product", "ORF1ab polyprotein", true},
                  {"protein_id", "QPI19188.1", true}}),
         1, feCodingBases,
         "lcl|MW290939.1_cds_QPI19188.1_1 [gene=ORF1ab] [protein=ORF1ab polyprotein] "
         "[partial=3'] [exception=ribosomal slippage] [protein_id=QPI19188.1] "
         "[location=join(227..13429,13429..>21122)] [gbkey=CDS]"},
        {"NC_001802.1",
         Feature("CDS", "join(336..1637,1637..4642)",
                 {{"gene", "gag-pol", true},
                  {"locus_tag", "HIV1gp1", true},
                  {"ribosomal_slippage", "", false},
                  {"codon_start", "1", true},
                  {"product", "Gag-Pol", true},
                  {"protein_id", "NP_057849.4", true},
                  {"db_xref", "GeneID:155348", true}}),
         1, feProtein,
         "lcl|NC_001802.1_prot_NP_057849.4_1 [gene=gag-pol] [locus_tag=HIV1gp1] "
         "[db_xref=GeneID:155348] [protein=Gag-Pol] [exception=ribosomal slippage] "
         "[protein_id=NP_057849.4] [location=join(336..1637,1637..4642)] [gbkey=CDS]"},
        // rna_from_genomic.fna: no [partial=] for a partial rRNA, no locus tag in the name,
        // an ncRNA's class after its product.
        {"NZ_VSMC01000076.1",
         Feature("rRNA", "complement(482..>596)",
                 {{"locus_tag", "FW767_RS13005", true},
                  {"product", "16S ribosomal RNA", true},
                  {"db_xref", "RFAM:RF00177", true}}),
         55, feOtherBases,
         "lcl|NZ_VSMC01000076.1_rrna_55 [locus_tag=FW767_RS13005] [db_xref=RFAM:RF00177] "
         "[product=16S ribosomal RNA] [location=complement(482..>596)] [gbkey=rRNA]"},
        {"NC_006583.4",
         Feature("ncRNA",
                 "join(651385..652415,695111..695247,696316..696387,696906..698305,\n"
                 "                     788676..789323)",
                 {{"ncRNA_class", "lncRNA", true},
                  {"gene", "LOC119870367", true},
                  {"product", "uncharacterized LOC119870367", true},
                  {"transcript_id", "XR_005316961.1", true},
                  {"db_xref", "GeneID:119870367", true}}),
         1, feOtherBases,
         "lcl|NC_006583.4_ncrna_XR_005316961.1_1 [gene=LOC119870367] "
         "[db_xref=GeneID:119870367] [product=uncharacterized LOC119870367] "
         "[ncRNA_class=lncRNA] [transcript_id=XR_005316961.1] "
         "[location=join(651385..652415,695111..695247,696316..696387,696906..698305,"
         "788676..789323)] [gbkey=ncRNA]"},
    };
    for (const TNcbiLine& each : lines) {
        SCOPED_TRACE(each.Line);
        EXPECT_EQ(FeatureHeader(each.Record, each.Feature, ParseLocation(each.Feature.Location),
                                each.Number, each.Entry),
                  each.Line);
    }
}

}  // namespace
