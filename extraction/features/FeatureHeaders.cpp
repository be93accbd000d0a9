// NCBI's bracketed attributes, in the order its genome downloads give them.
#include "features/FeatureHeaders.h"

#include <cctype>

namespace {

void Attribute(std::string& line, std::string_view name, std::string_view value) {
    line += " [";
    line += name;
    line += '=';
    line += value;
    line += ']';
}

// Every value of the qualifiers of that name, joined by commas (a comma only after some letters),
// as one attribute; none where they give no letters.
void AttributeOf(std::string& line, const TFeature& feature, std::string_view qualifier,
                 std::string_view name) {
    const std::size_t opening = line.size();
    line += " [";
    line += name;
    line += '=';
    const std::size_t start = line.size();
    for (const TQualifier& each : feature.Qualifiers) {
        if (each.Name != qualifier) continue;
        if (line.size() > start) line += ',';
        line += each.Value;
    }
    if (line.size() == start) {
        line.resize(opening);
        return;
    }
    line += ']';
}

}  // namespace

std::string FeatureHeader(std::string_view record, const TFeature& feature,
                          const TLocation& location, std::uint64_t number, TFeatureEntry entry) {
    const bool coding = entry != feOtherBases;
    std::string line = "lcl|";
    line += record;
    if (entry == feProtein) {
        line += "_prot_";
    } else if (entry == feCodingBases) {
        line += "_cds_";
    } else {
        line += '_';
        for (const char c : feature.Key) {
            line += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        line += '_';
    }
    const std::string* id = feature.Find(coding ? "protein_id" : "transcript_id");
    const bool identified = id != nullptr && !id->empty();
    // A CDS without a protein (a pseudogene's) is named after its locus instead, as NCBI's
    // current files name it; other keys without a transcript have no name part.
    const std::string* name = identified ? id : coding ? feature.Find("locus_tag") : nullptr;
    if (name != nullptr && !name->empty()) {
        line += *name;
        line += '_';
    }
    line += std::to_string(number);

    AttributeOf(line, feature, "gene", "gene");
    AttributeOf(line, feature, "locus_tag", "locus_tag");
    AttributeOf(line, feature, "db_xref", "db_xref");
    AttributeOf(line, feature, "product", coding ? "protein" : "product");
    if (!coding) AttributeOf(line, feature, "ncRNA_class", "ncRNA_class");
    if (const std::string* frame = feature.Find("codon_start"); frame != nullptr && *frame != "1") {
        Attribute(line, "frame", *frame);
    }
    // NCBI marks partial ends on coding sequences only; its RNA entries leave them to the
    // location's '<' and '>'.
    const bool partial5 = coding && location.Partial5();
    const bool partial3 = coding && location.Partial3();
    if (partial5 || partial3) {
        Attribute(line, "partial", partial5 && partial3 ? "5',3'" : partial5 ? "5'" : "3'");
    }
    AttributeOf(line, feature, "transl_except", "transl_except");
    AttributeOf(line, feature, "exception", "exception");
    if (feature.Has("ribosomal_slippage") && !feature.Has("exception")) {
        Attribute(line, "exception", "ribosomal slippage");
    }
    if (feature.Has("pseudo") || feature.Has("pseudogene")) Attribute(line, "pseudo", "true");
    if (identified) Attribute(line, coding ? "protein_id" : "transcript_id", *id);
    std::string where;
    for (const char c : feature.Location) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) where += c;
    }
    Attribute(line, "location", where);
    Attribute(line, "gbkey", feature.Key);
    return line;
}
