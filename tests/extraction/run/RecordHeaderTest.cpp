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
    {"an old Swiss-Prot entry: its free-text names",
     {"ID   CYC_BOVIN      STANDARD;      PRT;   104 AA.", "AC   P62894; P00007;",
      "DT   01-JUL-1986 (Rel. 01, Created)", "DE   CYTOCHROME C.", "GN   CYCS.",
      "OS   BOS TAURUS (BOVINE)."},
     rlUniProt,
     "P62894",
     "P62894",
     "CYC_BOVIN",
     "sp",
     "CYTOCHROME C OS=BOS TAURUS GN=CYCS"},
    // Biopython's Tests/SwissProt/F2CXE6.txt, its DE line given a name that holds ';' too.
    {"a name that holds ';' ends at \"; \" or at the ';' that ends the line",
     {"ID   F2CXE6_HORVD            Unreviewed;       291 AA.", "AC   F2CXE6;",
      "DT   31-MAY-2011, sequence version 1.",
      "DE   SubName: Full=Aquaporin PIP2;8 {ECO:0000313|EMBL:BAN04711.1};",
      "GN   Name=HvPIP2;8 {ECO:0000313|EMBL:BAN04711.1};",
      "OS   Hordeum vulgare var. distichum (Domesticated barley).",
      "OX   NCBI_TaxID=112509 {ECO:0000313|EMBL:BAN04711.1};",
      "PE   2: Evidence at transcript level;"},
     rlUniProt,
     "F2CXE6",
     "F2CXE6",
     "F2CXE6_HORVD",
     "tr",
     "Aquaporin PIP2;8 OS=Hordeum vulgare var. distichum OX=112509 GN=HvPIP2;8 PE=2 SV=1"},
    {"values after the tag and however many spaces follow it",
     {"ID   X1; SV 1; linear; DNA; STD; PRO; 4 BP.", "AC  A1;", "DE Rat gene.", "DE\tof rats."},
     rlEmbl,
     "A1.1",
     "A1",
     "X1",
     "",
     "Rat gene. of rats."},
    {"UniProtKB's values after one space",
     {"ID   Q1_HUMAN   Reviewed;   4 AA.", "AC P1;", "DT 01-JAN-2000, sequence version 4.",
      "DE RecName: Full=Short;", "GN Name=G1;", "OS Homo sapiens (Human).", "OX NCBI_TaxID=9606;",
      "PE 1: Evidence at protein level;"},
     rlUniProt,
     "P1",
     "P1",
     "Q1_HUMAN",
     "sp",
     "Short OS=Homo sapiens OX=9606 GN=G1 PE=1 SV=4"},
    {"EMBL: of two AC lines the first counts",
     {"ID   X2; SV 2; linear; DNA; STD; PRO; 4 BP.", "AC   FIRST;", "AC   SECOND; THIRD;"},
     rlEmbl,
     "FIRST.2",
     "FIRST",
     "X2",
     "",
     ""},
    // Biopython's Tests/EMBL/kipo_prt_sample.embl: ENA's patent proteins.
    {"an EMBL patent protein in Swiss-Prot's old ID line form, told by its XX lines",
     {"ID   DI500001       STANDARD;      PRT;   111 AA.", "XX", "AC   DI500001;", "XX",
      "DT   21-FEB-2008", "XX",
      "DE   KR 1020047013665-A/4: INTERNALIZING ANTI-CD-74 ANTIBODIES AND", "DE   METHODS OF USE.",
      "XX", "OS   Mus musculus (house mouse)", "XX"},
     rlEmbl,
     "DI500001",
     "DI500001",
     "DI500001",
     "",
     "KR 1020047013665-A/4: INTERNALIZING ANTI-CD-74 ANTIBODIES AND METHODS OF USE."},
    // Biopython's Tests/SwissProt/sp012.
    {"an old TrEMBL entry, PRELIMINARY, of two organisms on one OS line",
     {"ID   Q9Y736      PRELIMINARY;      PRT;   153 AA.", "AC   Q9Y736;",
      "DT   01-NOV-1999 (TrEMBLrel. 12, Created)", "DE   UBIQUITIN.",
      "OS   Trichophyton mentagrophytes, and Microsporum canis.", "OX   NCBI_TaxID=82077, 82078;"},
     rlUniProt,
     "Q9Y736",
     "Q9Y736",
     "Q9Y736",
     "tr",
     "UBIQUITIN OS=Trichophyton mentagrophytes OX=82077"},
    // BioPerl's t/data/swiss.dat, P42655, and t/data/SwissProt.dat.
    {"an old Swiss-Prot entry of several organisms, its free-text gene names",
     {"ID   143E_HUMAN     STANDARD;      PRT;   255 AA.", "AC   P42655; P29360; Q63631;",
      "DE   14-3-3 protein epsilon (Mitochondrial import stimulation factor L",
      "DE   subunit) (Protein kinase C inhibitor protein-1) (KCIP-1) (14-3-3E).",
      "GN   BMH1 OR BMH.", "OS   Homo sapiens (Human),", "OS   Mus musculus (Mouse),",
      "OS   Bos taurus (Bovine), and", "OS   Ovis aries (Sheep).",
      "OX   NCBI_TaxID=9606, 10090, 9913, 9940;"},
     rlUniProt,
     "P42655",
     "P42655",
     "143E_HUMAN",
     "sp",
     "14-3-3 protein epsilon (Mitochondrial import stimulation factor L subunit) (Protein kinase "
     "C inhibitor protein-1) (KCIP-1) (14-3-3E) OS=Homo sapiens OX=9606 GN=BMH1"},
    {"a free-text gene line continued: its first name",
     {"ID   MA32_HUMAN     STANDARD;      PRT;   282 AA.", "AC   Q07021;", "DE   NAME.",
      "GN   GC1QBP OR HABP1 OR SF2P32 OR", "GN   C1QBP."},
     rlUniProt,
     "Q07021",
     "Q07021",
     "MA32_HUMAN",
     "sp",
     "NAME GN=GC1QBP"},
    // Biopython's Tests/SwissProt/sp015.
    {"an IPI entry: its organism and its version",
     {"ID   IPI00383150.2         IPI;      PRT;   457 AA.", "AC   IPI00383150;",
      "DT   17-NOV-2003 (IPI Human rel. 2.26, Created)",
      "DT   06-JAN-2004 (IPI Human rel. 2.28, Last sequence update)", "OS   Homo sapiens (Human).",
      "OC   Eukaryota; Metazoa; Chordata; Craniata; Vertebrata; Euteleostomi;",
      "OX   NCBI_TaxID=9606;"},
     rlUniProt,
     "IPI00383150.2",
     "IPI00383150",
     "IPI00383150.2",
     "IPI",
     "OS=Homo sapiens OX=9606 SV=2"},
    {"a byte-order mark before the ID line, a TAB after ID",
     {"\xEF\xBB\xBFID   BOM1; SV 2; linear; DNA; STD; PRO; 4 BP.", "ID\tTAB1; SV 3; linear; BP."},
     rlEmbl,
     "TAB1.3",
     "TAB1",
     "TAB1",
     "",
     ""},
    {"a byte-order mark before the LOCUS line, a TAB after LOCUS and VERSION",
     {"\xEF\xBB\xBFLOCUS\tL1 10 bp", "VERSION\tL1.4\tGI:1"},
     rlGenBank,
     "L1.4",
     "",
     "L1",
     "",
     ""},
    {"an SV field without an accession gives no identifier",
     {"ID   ; SV 3; linear; DNA; STD; PRO; 4 BP."},
     rlEmbl,
     "",
     "",
     "",
     "",
     ""},
    {"entities of a saved page decoded before an AC value is cut",
     {"ID   <b>E1</b>; SV 1; linear; DNA; STD; PRO; 4 BP.", "AC   p&lt;q; r;"},
     rlEmbl,
     "p<q.1",
     "p<q",
     "E1",
     "",
     ""},
    {"the ID line's SV field against an SV line",
     {"ID   X3; SV 2; linear; DNA; STD; PRO; 4 BP.", "AC   X3;", "SV   X3.5"},
     rlEmbl,
     "X3.2",
     "X3",
     "X3",
     "",
     ""},
    {"an empty SV line, and one of '.', name no version",
     {"ID   HSFOS      standard; RNA; HUM; 2000 BP.", "AC   V01512;", "SV", "SV   ."},
     rlEmbl,
     "V01512",
     "V01512",
     "HSFOS",
     "",
     ""},
    {"of repeated OX, PE and sequence-version DT lines the first counts",
     {"ID   R_HUMAN   Reviewed;   4 AA.", "AC   P5;", "DT   01-JAN-2000, sequence version 2.",
      "DT   01-JAN-2001, sequence version 3.", "DE   RecName: Full=R;", "OX   NCBI_TaxID=9606;",
      "OX   NCBI_TaxID=10090;", "PE   2: Evidence at transcript level;",
      "PE   1: Evidence at protein level;"},
     rlUniProt,
     "P5",
     "P5",
     "R_HUMAN",
     "sp",
     "R OX=9606 PE=2 SV=2"},
    {"the names after Contains: are the parts', however they are indented",
     {"ID   P_HUMAN   Unreviewed;   4 AA.", "AC   P6;", "DE   SubName: Full=Own;",
      "DE   Contains:", "DE   RecName: Full=Part;", "DE   Flags: Fragment;"},
     rlUniProt,
     "P6",
     "P6",
     "P_HUMAN",
     "tr",
     "Own (Fragment)"},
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
