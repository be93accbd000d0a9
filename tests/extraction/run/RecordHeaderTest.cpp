// A record's identifier and definition from its header lines: which line counts, markup and
// entities of saved HTML pages, continuation lines, and long lines in pieces.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "run/RecordHeader.h"

namespace {

struct THeaderCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::string Id;
    std::string Definition;
};

void Feed(TRecordHeader& header, const std::vector<std::string>& lines, std::size_t piece) {
    for (const std::string& line : lines) {
        for (std::size_t offset = 0; offset < line.size(); offset += piece) {
            header.Feed(std::string_view(line).substr(offset, piece));
        }
        header.EndLine();
    }
}

const THeaderCase kCases[] = {
    {"an NCBI record",
     {"LOCUS       ATCOR66M      513 bp    mRNA            PLN       02-MAR-1992",
      "DEFINITION  A.thaliana cor6.6 mRNA.", "ACCESSION   X55053", "VERSION     X55053.1  GI:16229",
      "KEYWORDS    antifreeze protein", "            homology."},
     "X55053.1",
     "A.thaliana cor6.6 mRNA"},
    {"accession without version",
     {"LOCUS       L1 10 bp", "ACCESSION   AB000001 AB000002"},
     "AB000001",
     ""},
    {"locus alone", {"LOCUS       SMALL"}, "SMALL", ""},
    {"nothing", {"ORIGINAL  text", "   1 acgt"}, "", ""},
    {"definition over several lines",
     {"DEFINITION  Homo sapiens chromosome 17, alternate assembly,",
      "            whole genome shotgun sequence.", "ACCESSION   NT_019265"},
     "NT_019265",
     "Homo sapiens chromosome 17, alternate assembly, whole genome shotgun sequence"},
    {"only one final full stop goes",
     {"DEFINITION  Ends with dots..", "VERSION     V1.2"},
     "V1.2",
     "Ends with dots."},
    {"the last line of a keyword counts",
     {"VERSION     OLD.1", "DEFINITION  old", "VERSION     NEW.2", "DEFINITION  new one."},
     "NEW.2",
     "new one"},
    {"a locus line starts afresh",
     {"VERSION     PASSED.1", "DEFINITION  passed over.", "LOCUS       NEXT"},
     "NEXT",
     ""},
    {"keyword not in the first column", {" VERSION     X.1", "VERSIONS    Y.1", "VERSION"}, "", ""},
    {"a saved HTML page",
     {"<pre class=\"genbank\">LOCUS       ALSEB2MP1    291 bp",
      "DEFINITION  Alouatta seniculus <b>beta-2</b>-microglobulin &amp; more &lt;x&gt;.",
      "ACCESSION   <a href=\"/nuccore/AF032047\">AF032047</a>",
      "VERSION     <a href=\"x\">AF032047.1</a>  GI:3264957"},
     "AF032047.1",
     "Alouatta seniculus beta-2-microglobulin & more <x>"},
    {"entities in the identifier, an unclosed tag kept",
     {"VERSION     A&amp;B.1", "DEFINITION  a <b or c"},
     "A&B.1",
     "a <b or c"},
    // The line is looked at without its tags, which leaves it indented.
    {"continuation in markup",
     {"DEFINITION  first part", "<span>            second part.</span>"},
     "",
     "first part second part"},
    {"a continuation line of spaces only adds nothing",
     {"DEFINITION  first", "            ", "            second"},
     "",
     "first second"},
    {"an apostrophe by its number", {"DEFINITION  Crick&#39;s gene."}, "", "Crick's gene"},
    {"continuation ends at an empty line",
     {"DEFINITION  first", "", "            not a continuation"},
     "",
     "first"},
};

TEST(RecordHeader, FindsIdentifierAndDefinition) {
    for (const THeaderCase& row : kCases) {
        for (const std::size_t piece : {1u, 5u, 100000u}) {
            TRecordHeader header;
            Feed(header, row.Lines, piece);
            EXPECT_EQ(header.Id(), row.Id) << row.Name << ", pieces of " << piece;
            EXPECT_EQ(header.Definition(), row.Definition) << row.Name << ", pieces of " << piece;
        }
    }
}

// What the lines of ENA's and UniProtKB's records give, field by field.
struct TLayoutCase {
    const char* Name;
    std::vector<std::string> Lines;
    TRecordLayout Layout;
    std::string Id;
    std::string Accession;
    std::string EntryName;
    std::string Database;
    std::string Definition;
};

const TLayoutCase kLayoutCases[] = {
    {"an ENA record",
     {"ID   X56734; SV 1; linear; mRNA; STD; PLN; 1859 BP.", "XX", "AC   X56734; S46826;", "XX",
      "DE   Trifolium repens mRNA for non-cyanogenic beta-glucosidase", "DE   (partial cds).",
      "OS   Trifolium repens (white clover)", "FH   Key             Location/Qualifiers"},
     rlEmbl,
     "X56734.1",
     "X56734",
     "X56734",
     "",
     "Trifolium repens mRNA for non-cyanogenic beta-glucosidase (partial cds)."},
    {"an older ENA record: the version of its SV line",
     {"ID   HSFOS      standard; RNA; HUM; 2000 BP.", "AC   V01512; X00037;", "SV   V01512.1",
      "DE   Human cellular oncogene c-fos (exons 1 to 4)."},
     rlEmbl,
     "V01512.1",
     "V01512",
     "HSFOS",
     "",
     "Human cellular oncogene c-fos (exons 1 to 4)."},
    {"an ENA record without accession or description: the ID line's name",
     {"ID   AB000263; SV 2; linear; mRNA; STD; HUM; 368 BP."},
     rlEmbl,
     "AB000263.2",
     "AB000263",
     "AB000263",
     "",
     ""},
    {"an ENA protein record, and an accession of '.', which names nothing",
     {"ID   A00022; SV 1; linear; protein; PRT; SYN; 14 AA.", "AC   .;",
      "DE   Sequence of the Beta-EA2-Block."},
     rlEmbl,
     "A00022.1",
     "A00022",
     "A00022",
     "",
     "Sequence of the Beta-EA2-Block."},
    {"an EMBL record of another kind in AA",
     {"ID   101MA     Unannotated; unspecified; UNC;     154 AA.", "DE   MOLECULE:MYOGLOBIN;"},
     rlEmbl,
     "101MA",
     "101MA",
     "101MA",
     "",
     "MOLECULE:MYOGLOBIN;"},
    {"a reviewed UniProtKB entry",
     {"ID   HBA_HUMAN               Reviewed;         142 AA.",
      "AC   P69905; P01922; Q1HDT5; Q3MIF5; Q53F97; Q96KF1; Q9NYR7;", "AC   Q9UCM0;",
      "DT   21-JUL-1986, integrated into UniProtKB/Swiss-Prot.",
      "DT   23-JAN-2007, sequence version 2.", "DT   08-NOV-2023, entry version 220.",
      "DE   RecName: Full=Hemoglobin subunit alpha;", "DE   AltName: Full=Alpha-globin;",
      "DE   Contains:", "DE     RecName: Full=Hemopressin;", "GN   Name=HBA1;", "GN   and",
      "GN   Name=HBA2;", "OS   Homo sapiens (Human).", "OC   Eukaryota; Metazoa; Chordata;",
      "OX   NCBI_TaxID=9606;", "PE   1: Evidence at protein level;", "KW   3D-structure"},
     rlUniProt,
     "P69905",
     "P69905",
     "HBA_HUMAN",
     "sp",
     "Hemoglobin subunit alpha OS=Homo sapiens OX=9606 GN=HBA1 PE=1 SV=2"},
    {"an unreviewed fragment with evidence tags, its name a SubName",
     {"ID   A0A0B4J2F0_HUMAN        Unreviewed;        54 AA.", "AC   A0A0B4J2F0;",
      "DT   01-APR-2015, sequence version 1.",
      "DE   SubName: Full=Protein PIGBOS1 {ECO:0000313|Ensembl:ENSP00000484893.1};",
      "DE   Flags: Fragment;", "GN   Name=PIGBOS1 {ECO:0000313|HGNC:HGNC:50694};",
      "OS   Homo sapiens (Human).", "OX   NCBI_TaxID=9606 {ECO:0000313|Ensembl:ENSP00000484893.1};",
      "PE   4: Predicted;"},
     rlUniProt,
     "A0A0B4J2F0",
     "A0A0B4J2F0",
     "A0A0B4J2F0_HUMAN",
     "tr",
     "Protein PIGBOS1 (Fragment) OS=Homo sapiens OX=9606 GN=PIGBOS1 PE=4 SV=1"},
    {"a RecName with evidence before a SubName, fragments, an ORF name for the gene, a strain",
     {"ID   TEST_ECOLI     Reviewed;   10 AA.", "AC   Q00001;",
      "DE   RecName: Full=Test protein {ECO:0000256|HAMAP-Rule:MF_01416};",
      "DE            Short=TP;", "DE   SubName: Full=Other;", "DE   Flags: Precursor; Fragments;",
      "GN   ORFNames=b0001;", "OS   Escherichia coli (strain K12).", "OX   NCBI_TaxID=83333;",
      "PE   3: Inferred from homology;", "DT   01-JAN-2000, sequence version 3."},
     rlUniProt,
     "Q00001",
     "Q00001",
     "TEST_ECOLI",
     "sp",
     "Test protein (Fragments) OS=Escherichia coli (strain K12) OX=83333 GN=b0001 PE=3 SV=3"},
    {"a gene without a name: its ordered locus name before its ORF names",
     {"ID   FLAV_DESVH     Reviewed;   148 AA.", "AC   P00323;", "DE   RecName: Full=Flavodoxin;",
      "GN   ORFNames=ORF1 {ECO:0000312|EMBL:X1}, ORF2;",
      "GN   OrderedLocusNames=DVU_2680, DVU_2681;", "GN   Synonyms=FLD;",
      "OS   Desulfovibrio vulgaris.", "PE   1: Evidence at protein level;"},
     rlUniProt,
     "P00323",
     "P00323",
     "FLAV_DESVH",
     "sp",
     "Flavodoxin OS=Desulfovibrio vulgaris GN=DVU_2680 PE=1"},
    {"the organism's synonym over two OS lines goes",
     {"ID   PSAB_CHRVI     Reviewed;   10 AA.", "AC   P00002;", "DE   RecName: Full=Name;",
      "OS   Chromatium vinosum", "OS   (Allochromatium vinosum).", "OX   NCBI_TaxID=1049;"},
     rlUniProt,
     "P00002",
     "P00002",
     "PSAB_CHRVI",
     "sp",
     "Name OS=Chromatium vinosum OX=1049"},
    {"several common names go, a strain before them stays",
     {"ID   X_SALTY   Unreviewed;   5 AA.", "AC   P00003;", "DE   SubName: Full=X;",
      "OS   Salmonella typhimurium (strain LT2 / SGSC1412) (Bacterium) (Other name)."},
     rlUniProt,
     "P00003",
     "P00003",
     "X_SALTY",
     "tr",
     "X OS=Salmonella typhimurium (strain LT2 / SGSC1412)"},
    {"an old Swiss-Prot entry: its free-text name",
     {"ID   CYC_BOVIN      STANDARD;      PRT;   104 AA.", "AC   P62894; P00007;",
      "DT   01-JUL-1986 (Rel. 01, Created)", "DE   CYTOCHROME C.", "GN   CYCS.",
      "OS   BOS TAURUS (BOVINE)."},
     rlUniProt,
     "P62894",
     "P62894",
     "CYC_BOVIN",
     "sp",
     "CYTOCHROME C OS=BOS TAURUS"},
    {"an ID line after a LOCUS line begins afresh",
     {"LOCUS       NCBI", "VERSION     NCBI.1", "ID   TEST_HUMAN   Unreviewed;   1 AA.",
      "AC   Q00004;"},
     rlUniProt,
     "Q00004",
     "Q00004",
     "TEST_HUMAN",
     "tr",
     ""},
    {"a LOCUS line after an ID line is GenBank again",
     {"ID   X1; SV 1; linear; mRNA; STD; PLN; 10 BP.", "LOCUS       N2", "ACCESSION   N2",
      "DEFINITION  GenBank."},
     rlGenBank,
     "N2",
     "N2",
     "N2",
     "",
     "GenBank"},
};

TEST(RecordHeader, ReadsEachLayoutAsItsDatabaseWritesIt) {
    for (const TLayoutCase& row : kLayoutCases) {
        for (const std::size_t piece : {1u, 7u, 100000u}) {
            TRecordHeader header;
            Feed(header, row.Lines, piece);
            SCOPED_TRACE(std::string(row.Name) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(header.Layout(), row.Layout);
            EXPECT_EQ(header.Id(), row.Id);
            EXPECT_EQ(header.Accession(), row.Accession);
            EXPECT_EQ(header.EntryName(), row.EntryName);
            EXPECT_EQ(header.Database(), row.Database);
            EXPECT_EQ(header.Definition(), row.Definition);
        }
    }
}

TEST(RecordHeader, ClearForgetsTheLastRecord) {
    TRecordHeader header;
    Feed(header, {"VERSION     A.1", "DEFINITION  a"}, 100);
    header.Clear();
    EXPECT_EQ(header.Id(), "");
    EXPECT_EQ(header.Definition(), "");
    Feed(header, {"ACCESSION   B"}, 100);
    EXPECT_EQ(header.Id(), "B");
}

TEST(RecordHeader, LongValuesAreCut) {
    TRecordHeader header;
    const std::string word(3 * TRecordHeader::kLineLimit, 'w');
    Feed(header, {"VERSION     " + word, "DEFINITION  " + word, "            " + word}, 4096);
    EXPECT_EQ(header.Id().size(), TRecordHeader::kValueLimit);
    EXPECT_EQ(header.Definition().size(), TRecordHeader::kValueLimit);
    EXPECT_EQ(header.Definition().find_first_not_of('w'), std::string_view::npos);
}

}  // namespace
