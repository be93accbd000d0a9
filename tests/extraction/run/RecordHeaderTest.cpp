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
