// The header lines of NCBI's genome downloads: the identifier, each attribute where the
// feature gives it, in NCBI's order.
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
              "lcl|NC_000913.3_cds_3 [locus_tag=b4587] [frame=2] [partial=3'] "
              "[exception=RNA editing] [transl_except=(pos:25..27,aa:Sec)] [pseudo=true] "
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

}  // namespace
