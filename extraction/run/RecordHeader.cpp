// The identifier and definition of a record, from its header lines.
#include "run/RecordHeader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace {

constexpr std::string_view kLocus = "LOCUS ";
constexpr std::string_view kDefinition = "DEFINITION ";
constexpr std::string_view kAccession = "ACCESSION ";
constexpr std::string_view kVersion = "VERSION ";
constexpr std::string_view kId = "ID ";

// Removes the markup from `line` in place: a '<' up to the next '>' goes; a '<' without one
// stays. Nothing is allocated, as nothing is while a run reads.
void RemoveTags(std::string& line) {
    std::size_t kept = 0;
    std::size_t next = 0;
    while (next < line.size()) {
        const std::size_t open = line.find('<', next);
        const std::size_t close = open == std::string::npos ? open : line.find('>', open);
        const std::size_t stretchEnd = close == std::string::npos ? line.size() : open;
        // Moved down, never up: the kept bytes are never ahead of those still to be read.
        std::copy(line.begin() + static_cast<std::ptrdiff_t>(next),
                  line.begin() + static_cast<std::ptrdiff_t>(stretchEnd),
                  line.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += stretchEnd - next;
        next = close == std::string::npos ? line.size() : close + 1;
    }
    line.resize(kept);
}

// Appends `value` to `text` with the five standard entities decoded, as far as `text` has room
// below the value limit.
void AppendDecoded(std::string& text, std::string_view value) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities = {{
        {"&amp;", '&'},
        {"&lt;", '<'},
        {"&gt;", '>'},
        {"&quot;", '"'},
        {"&#39;", '\''},
    }};
    while (!value.empty() && text.size() < TRecordHeader::kValueLimit) {
        char next = value.front();
        std::size_t length = 1;
        if (next == '&') {
            for (const auto& [entity, character] : kEntities) {
                if (value.starts_with(entity)) {
                    next = character;
                    length = entity.size();
                    break;
                }
            }
        }
        text += next;
        value.remove_prefix(length);
    }
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string_view FirstWord(std::string_view value) {
    const std::string_view trimmed = Trimmed(value);
    return trimmed.substr(0, trimmed.find(' '));
}

// The first item of a list such as "X56734; S46826;".
std::string_view FirstItem(std::string_view text) {
    const std::string_view trimmed = Trimmed(text);
    return trimmed.substr(0, trimmed.find_first_of("; "));
}

// The digits `text` begins with.
std::string_view LeadingDigits(std::string_view text) {
    return text.substr(0, text.find_first_not_of("0123456789"));
}

// A value without the evidence tags ("{ECO:...}") that UniProtKB puts after it.
std::string_view WithoutEvidence(std::string_view value) {
    return Trimmed(value.substr(0, value.find('{')));
}

// The value of "NAME=" in a line of "NAME=VALUE;" items, without its evidence; `found` tells
// whether the line has the item at all.
std::string_view ItemValue(std::string_view text, std::string_view name, bool& found) {
    for (std::size_t at = text.find(name); at != std::string_view::npos;
         at = text.find(name, at + 1)) {
        if (at > 0 && text[at - 1] != ' ' && text[at - 1] != ';') continue;
        found = true;
        const std::string_view value = text.substr(at + name.size());
        return WithoutEvidence(value.substr(0, value.find(';')));
    }
    found = false;
    return {};
}

// The first of the names of a list such as "b0001, JW0001".
std::string_view FirstOfList(std::string_view names) {
    return Trimmed(names.substr(0, names.find(',')));
}

// The scientific name of an organism from its OS lines: the final full stop goes, and so do
// the common names and synonyms that follow it in parentheses, which begin with a capital;
// a qualifier such as "(strain K12)" stays.
std::string_view ScientificName(std::string_view organism) {
    if (organism.ends_with('.')) organism.remove_suffix(1);
    while (organism.ends_with(')')) {
        std::size_t depth = 0;
        std::size_t open = organism.size();
        while (open > 0) {
            --open;
            if (organism[open] == ')') ++depth;
            if (organism[open] == '(' && --depth == 0) break;
        }
        const bool isName = depth == 0 && open > 0 && organism[open - 1] == ' ' &&
                            open + 1 < organism.size() && organism[open + 1] >= 'A' &&
                            organism[open + 1] <= 'Z';
        if (!isName) break;
        organism = Trimmed(organism.substr(0, open));
    }
    return organism;
}

// A value that names nothing: some tools write "VERSION     ." for a missing version.
bool IsMissing(std::string_view value) { return value.empty() || value == "."; }

}  // namespace

TRecordHeader::TRecordHeader() {
    line_.reserve(kLineLimit);
    for (std::string* value :
         {&entryName_, &accession_, &version_, &sequenceVersion_, &definition_, &proteinName_,
          &organism_, &taxon_, &gene_, &locusName_, &orfName_, &level_}) {
        value->reserve(kValueLimit);
    }
    // Room for every part and the words between them.
    uniProtDefinition_.reserve(6 * kValueLimit + 64);
}

void TRecordHeader::Feed(std::string_view piece) {
    if (piece.empty()) return;
    if (atLineStart_) {
        atLineStart_ = false;
        // Only a line that can begin with a keyword, or go on the definition, is kept: the
        // features that fill most of a header are passed by.
        switch (piece.front()) {
            case 'L':
            case 'D':
            case 'A':
            case 'V':
            case '<':
            case 'I':
            case 'S':
            case 'O':
            case 'G':
            case 'P':
                keeping_ = true;
                break;
            default:
                keeping_ = inDefinition_ && piece.front() == ' ';
        }
        if (!keeping_) inDefinition_ = false;
    }
    if (keeping_ && line_.size() < kLineLimit) {
        line_.append(piece.substr(0, kLineLimit - line_.size()));
    }
}

void TRecordHeader::EndLine() {
    if (keeping_) {
        RemoveTags(line_);
        TakeLine(line_);
    } else if (atLineStart_) {
        inDefinition_ = false;  // an empty line ends the definition
    }
    line_.clear();
    atLineStart_ = true;
    keeping_ = false;
}

void TRecordHeader::TakeLine(std::string_view line) {
    if (line.starts_with(kLocus)) {
        Clear();
        begun_ = true;
        AppendDecoded(entryName_, FirstWord(line.substr(kLocus.size())));
        return;
    }
    if (line.starts_with(kId)) {
        TakeIdLine(line.substr(kId.size()));
        return;
    }
    if (layout_ == rlGenBank) {
        TakeGenBankLine(line);
        return;
    }
    // "KW   text": a keyword of two letters, then the text from the sixth column.
    if (line.size() < 3 || line[2] != ' ') return;
    const std::string_view keyword = line.substr(0, 2);
    const std::string_view text = line.size() > 5 ? line.substr(5) : std::string_view();
    if (layout_ == rlEmbl) {
        TakeEmblLine(keyword, text);
    } else {
        TakeUniProtLine(keyword, text);
    }
}

void TRecordHeader::TakeGenBankLine(std::string_view line) {
    if (inDefinition_ && line.starts_with(' ')) {
        const std::string_view text = Trimmed(line);
        if (text.empty()) return;
        if (!definition_.empty()) AppendDecoded(definition_, " ");
        AppendDecoded(definition_, text);
        return;
    }
    inDefinition_ = false;
    if (line.starts_with(kAccession)) {
        accession_.clear();
        AppendDecoded(accession_, FirstWord(line.substr(kAccession.size())));
    } else if (line.starts_with(kVersion)) {
        version_.clear();
        AppendDecoded(version_, FirstWord(line.substr(kVersion.size())));
    } else if (line.starts_with(kDefinition)) {
        definition_.clear();
        AppendDecoded(definition_, Trimmed(line.substr(kDefinition.size())));
        inDefinition_ = true;
    }
}

// "ID   X56734; SV 1; linear; mRNA; STD; PLN; 1859 BP." for EMBL/ENA (older files: "ID   HSFOS
// standard; RNA; HUM; 2000 BP."), "ID   HBA_HUMAN   Reviewed;   142 AA." for UniProtKB (older
// files: "STANDARD;" and "PRELIMINARY;").
void TRecordHeader::TakeIdLine(std::string_view text) {
    Clear();
    begun_ = true;
    text = Trimmed(text);
    AppendDecoded(entryName_, FirstItem(text));
    // EMBL's protein records end in "AA." too, but never say how they were reviewed.
    const bool reviewedOrNot = text.find(" Reviewed;") != std::string_view::npos ||
                               text.find(" STANDARD;") != std::string_view::npos;
    const bool unreviewed = text.find(" Unreviewed;") != std::string_view::npos ||
                            text.find(" PRELIMINARY;") != std::string_view::npos;
    if (text.ends_with(" AA.") && (reviewedOrNot || unreviewed)) {
        layout_ = rlUniProt;
        database_ = unreviewed ? "tr" : "sp";
        return;
    }
    layout_ = rlEmbl;
    const std::size_t field = text.find("; SV ");
    if (field != std::string_view::npos) {
        AppendDecoded(sequenceVersion_, FirstItem(text.substr(field + 5)));
    }
    ComposeVersion(entryName_);
}

// ACCESSION.VERSION of an EMBL/ENA record whose ID line gives the version.
void TRecordHeader::ComposeVersion(std::string_view accession) {
    if (sequenceVersion_.empty()) return;
    version_.clear();
    AppendDecoded(version_, accession);
    AppendDecoded(version_, ".");
    AppendDecoded(version_, sequenceVersion_);
}

void TRecordHeader::AppendLine(std::string& value, std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) return;
    if (!value.empty()) AppendDecoded(value, " ");
    AppendDecoded(value, text);
}

void TRecordHeader::TakeEmblLine(std::string_view keyword, std::string_view text) {
    if (keyword == "AC") {
        if (!accession_.empty() || IsMissing(FirstItem(text))) return;
        AppendDecoded(accession_, FirstItem(text));
        ComposeVersion(accession_);
    } else if (keyword == "SV") {
        version_.clear();
        AppendDecoded(version_, FirstWord(text));
    } else if (keyword == "DE") {
        AppendLine(definition_, text);
    }
}

void TRecordHeader::TakeUniProtLine(std::string_view keyword, std::string_view text) {
    bool found = false;
    if (keyword == "AC") {
        if (accession_.empty() && !IsMissing(FirstItem(text))) {
            AppendDecoded(accession_, FirstItem(text));
        }
    } else if (keyword == "DE") {
        AppendLine(definition_, text);
        // The names of the entry itself are not indented; those of the parts it contains or
        // includes are.
        if (text.starts_with("RecName:") && !fromRecName_) {
            const std::string_view name = ItemValue(text, "Full=", found);
            if (!found) return;
            proteinName_.clear();
            AppendDecoded(proteinName_, name);
            fromRecName_ = true;
        } else if (text.starts_with("SubName:") && proteinName_.empty()) {
            AppendDecoded(proteinName_, ItemValue(text, "Full=", found));
        } else if (text.starts_with("Flags:")) {
            if (text.find("Fragments") != std::string_view::npos) {
                fragments_ = " (Fragments)";
            } else if (text.find("Fragment") != std::string_view::npos) {
                fragments_ = " (Fragment)";
            }
        }
    } else if (keyword == "OS") {
        AppendLine(organism_, text);
    } else if (keyword == "OX") {
        const std::size_t at = text.find("NCBI_TaxID=");
        if (at != std::string_view::npos && taxon_.empty()) {
            AppendDecoded(taxon_, LeadingDigits(text.substr(at + 11)));
        }
    } else if (keyword == "GN") {
        // UniProtKB names a gene without a name by its ordered locus name, else its ORF name.
        const std::string_view name = ItemValue(text, "Name=", found);
        if (found && gene_.empty()) AppendDecoded(gene_, name);
        const std::string_view locus = ItemValue(text, "OrderedLocusNames=", found);
        if (found && locusName_.empty()) AppendDecoded(locusName_, FirstOfList(locus));
        const std::string_view orf = ItemValue(text, "ORFNames=", found);
        if (found && orfName_.empty()) AppendDecoded(orfName_, FirstOfList(orf));
    } else if (keyword == "PE") {
        level_.clear();
        AppendDecoded(level_, LeadingDigits(Trimmed(text)));
    } else if (keyword == "DT") {
        const std::size_t at = text.find("sequence version ");
        if (at != std::string_view::npos) {
            sequenceVersion_.clear();
            AppendDecoded(sequenceVersion_, LeadingDigits(text.substr(at + 17)));
        }
    }
}

void TRecordHeader::Clear() {
    for (std::string* value :
         {&entryName_, &accession_, &version_, &sequenceVersion_, &definition_, &proteinName_,
          &organism_, &taxon_, &gene_, &locusName_, &orfName_, &level_}) {
        value->clear();
    }
    inDefinition_ = false;
    layout_ = rlGenBank;
    begun_ = false;
    database_ = {};
    fromRecName_ = false;
    fragments_ = {};
}

void TRecordHeader::Reset() {
    Clear();
    line_.clear();
    atLineStart_ = true;
    keeping_ = false;
}

std::string_view TRecordHeader::Id() const {
    if (layout_ != rlUniProt && !IsMissing(version_)) return version_;
    if (!IsMissing(accession_)) return accession_;
    return entryName_;
}

std::string_view TRecordHeader::Definition() {
    std::string_view definition = definition_;
    if (layout_ == rlEmbl) return definition;
    if (layout_ == rlGenBank) {
        if (definition.ends_with('.')) definition.remove_suffix(1);
        return definition;
    }
    // UniProtKB's DE lines before 2008 were free text, the name itself.
    std::string_view name = proteinName_;
    if (name.empty() && definition.ends_with('.')) definition.remove_suffix(1);
    if (name.empty()) name = definition;
    std::string& line = uniProtDefinition_;
    line.clear();
    const auto add = [&line](std::string_view field, std::string_view value) {
        if (value.empty()) return;
        if (!line.empty()) line += ' ';
        line += field;
        line += value;
    };
    add("", name);
    if (!name.empty()) line += fragments_;
    add("OS=", ScientificName(organism_));
    add("OX=", taxon_);
    add("GN=", !gene_.empty() ? gene_ : !locusName_.empty() ? locusName_ : orfName_);
    add("PE=", level_);
    add("SV=", sequenceVersion_);
    return line;
}
