// NCBI's bracketed attributes, in the order its genome downloads give them.
#include "features/FeatureHeaders.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// The qualifiers a header reads, each looked at once however many the feature has.
enum TSlot {
    slGene,
    slLocusTag,
    slDbXref,
    slProduct,
    slCodonStart,
    slException,
    slSlippage,
    slTranslExcept,
    slNcRnaClass,
    slPseudo,
    slId,
    slOther,
};
constexpr std::size_t kSlots = slOther;

TSlot SlotOf(std::string_view name, bool coding) {
    switch (name.size()) {
        case 4:
            if (name == "gene") return slGene;
            break;
        case 6:
            if (name == "pseudo") return slPseudo;
            break;
        case 7:
            if (name == "db_xref") return slDbXref;
            if (name == "product") return slProduct;
            break;
        case 9:
            if (name == "locus_tag") return slLocusTag;
            if (name == "exception") return slException;
            break;
        case 10:
            if (name == "pseudogene") return slPseudo;
            if (coding && name == "protein_id") return slId;
            break;
        case 11:
            if (name == "codon_start") return slCodonStart;
            if (!coding && name == "ncRNA_class") return slNcRnaClass;
            break;
        case 13:
            if (name == "transl_except") return slTranslExcept;
            if (!coding && name == "transcript_id") return slId;
            break;
        case 18:
            if (name == "ribosomal_slippage") return slSlippage;
            break;
        default:
            break;
    }
    return slOther;
}

// `opening` is " [NAME=".
void Attribute(std::string& line, std::string_view opening, std::string_view value) {
    line += opening;
    line += value;
    line += ']';
}

// As std::isspace in the C locale.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

void AppendFeatureHeader(std::string& line, std::string_view record, const TFeature& feature,
                         const TLocation& location, std::uint64_t number, TFeatureEntry entry) {
    const bool coding = entry != feOtherBases;
    // The first qualifier of each slot, and how many there are.
    std::array<const TQualifier*, kSlots> first{};
    std::array<unsigned, kSlots> count{};
    for (const TQualifier& qualifier : feature.Qualifiers) {
        const TSlot slot = SlotOf(qualifier.Name, coding);
        if (slot == slOther) continue;
        if (count[slot]++ == 0) first[slot] = &qualifier;
    }
    // Every value of the slot's qualifiers, joined by commas (a comma only after some letters),
    // as one attribute; none where they give no letters.
    const auto joined = [&](TSlot slot, std::string_view opening) {
        if (count[slot] == 0) return;
        const std::size_t before = line.size();
        line += opening;
        const std::size_t start = line.size();
        if (count[slot] == 1) {
            line += first[slot]->Value;
        } else {
            const std::string_view qualifier = first[slot]->Name;
            for (const TQualifier& each : feature.Qualifiers) {
                if (each.Name != qualifier) continue;
                if (line.size() > start) line += ',';
                line += each.Value;
            }
        }
        if (line.size() == start) {
            line.resize(before);
            return;
        }
        line += ']';
    };

    line += "lcl|";
    line += record;
    if (entry == feProtein) {
        line += "_prot_";
    } else if (entry == feCodingBases) {
        line += "_cds_";
    } else {
        line += '_';
        for (const char c : feature.Key)
            line += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        line += '_';
    }
    const std::string* id = count[slId] > 0 ? &first[slId]->Value : nullptr;
    const bool identified = id != nullptr && !id->empty();
    // A CDS without a protein (a pseudogene's) is named after its locus instead, as NCBI's
    // current files name it; other keys without a transcript have no name part.
    const std::string* name = identified                        ? id
                              : coding && count[slLocusTag] > 0 ? &first[slLocusTag]->Value
                                                                : nullptr;
    if (name != nullptr && !name->empty()) {
        line += *name;
        line += '_';
    }
    char digits[24];
    line.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);

    joined(slGene, " [gene=");
    joined(slLocusTag, " [locus_tag=");
    joined(slDbXref, " [db_xref=");
    joined(slProduct, coding ? " [protein=" : " [product=");
    joined(slNcRnaClass, " [ncRNA_class=");
    if (count[slCodonStart] > 0 && first[slCodonStart]->Value != "1") {
        Attribute(line, " [frame=", first[slCodonStart]->Value);
    }
    // NCBI marks partial ends on coding sequences only; its RNA entries leave them to the
    // location's '<' and '>'.
    const bool partial5 = coding && location.Partial5();
    const bool partial3 = coding && location.Partial3();
    if (partial5 || partial3) {
        Attribute(line, " [partial=", partial5 && partial3 ? "5',3'" : partial5 ? "5'" : "3'");
    }
    joined(slTranslExcept, " [transl_except=");
    joined(slException, " [exception=");
    if (count[slSlippage] > 0 && count[slException] == 0) {
        Attribute(line, " [exception=", "ribosomal slippage");
    }
    if (count[slPseudo] > 0) Attribute(line, " [pseudo=", "true");
    if (identified) Attribute(line, coding ? " [protein_id=" : " [transcript_id=", *id);
    line += " [location=";
    // The location without its spaces: most have none, and are taken whole.
    const std::string_view where = feature.Location;
    if (std::none_of(where.begin(), where.end(), IsBlank)) {
        line += where;
    } else {
        for (const char c : where) {
            if (!IsBlank(c)) line += c;
        }
    }
    line += ']';
    Attribute(line, " [gbkey=", feature.Key);
}

std::string FeatureHeader(std::string_view record, const TFeature& feature,
                          const TLocation& location, std::uint64_t number, TFeatureEntry entry) {
    std::string line;
    AppendFeatureHeader(line, record, feature, location, number, entry);
    return line;
}
