// The identifier and definition of a record, from its header lines.
#include "run/RecordHeader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace {

constexpr std::string_view kLocus = "LOCUS";
constexpr std::string_view kDefinition = "DEFINITION";
constexpr std::string_view kAccession = "ACCESSION";
constexpr std::string_view kVersion = "VERSION";
constexpr std::string_view kId = "ID";
// What a text editor on Windows writes before a file's first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// What separates a keyword from its value, and the words of a value.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether `line` begins with `keyword` followed by a space or a TAB; `rest` is then what follows
// the keyword.
bool StartsWithKeyword(std::string_view line, std::string_view keyword, std::string_view& rest) {
    if (line.size() <= keyword.size() || !line.starts_with(keyword) ||
        !IsBlank(line[keyword.size()])) {
        return false;
    }
    rest = line.substr(keyword.size());
    return true;
}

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

// Decodes the five standard entities of `line` in place, so that a saved page's text is read as
// it is shown: an AC value "p&lt;q;" is the accession "p<q". Nothing is allocated.
void DecodeEntities(std::string& line) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities = {{
        {"&amp;", '&'},
        {"&lt;", '<'},
        {"&gt;", '>'},
        {"&quot;", '"'},
        {"&#39;", '\''},
    }};
    std::size_t next = line.find('&');
    if (next == std::string::npos) return;
    std::size_t kept = next;
    while (next < line.size()) {
        char c = line[next];
        std::size_t length = 1;
        if (c == '&') {
            const std::string_view rest = std::string_view(line).substr(next);
            for (const auto& [entity, character] : kEntities) {
                if (rest.starts_with(entity)) {
                    c = character;
                    length = entity.size();
                    break;
                }
            }
        }
        line[kept++] = c;
        next += length;
    }
    line.resize(kept);
}

// Appends `value` to `text` as far as `text` has room below the value limit.
void Append(std::string& text, std::string_view value) {
    text.append(value.substr(
        0, TRecordHeader::kValueLimit - std::min(text.size(), TRecordHeader::kValueLimit)));
}

// The blanks are looked for byte by byte: find_first_of and its kin look each byte up in the set
// by a call, and every header line passes here.
std::string_view WithoutLeadingBlanks(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    return text.substr(first);
}

std::string_view Trimmed(std::string_view text) {
    text = WithoutLeadingBlanks(text);
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    return text.substr(0, end);
}

// `text` up to the first byte that `ends` says yes to.
template <typename TEnds>
std::string_view UpTo(std::string_view text, TEnds ends) {
    std::size_t end = 0;
    while (end < text.size() && !ends(text[end])) ++end;
    return text.substr(0, end);
}

std::string_view FirstWord(std::string_view value) { return UpTo(Trimmed(value), IsBlank); }

// The first item of a list such as "X56734; S46826;".
std::string_view FirstItem(std::string_view text) {
    return UpTo(Trimmed(text), [](char c) { return c == ';' || IsBlank(c); });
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
        // An item ends at "; " or at a ';' that ends the line: a name may hold ';' ("HvPIP2;8").
        const std::string_view value = text.substr(at + name.size());
        std::size_t end = value.find(';');
        while (end != std::string_view::npos && end + 1 < value.size() &&
               !IsBlank(value[end + 1])) {
            end = value.find(';', end + 1);
        }
        return WithoutEvidence(value.substr(0, end));
    }
    found = false;
    return {};
}

// The first of the names of a list such as "b0001, JW0001".
std::string_view FirstOfList(std::string_view names) {
    return Trimmed(names.substr(0, names.find(',')));
}

// The first organism of OS lines that name several, as Swiss-Prot wrote them before 2004
// ("Homo sapiens (Human), Mus musculus (Mouse), and Bos taurus (Bovine)."): the text up to the
// first comma outside parentheses, when the lines hold ", and " outside them. UniProtKB's FASTA
// names one organism, the first, whose taxon is the first of the OX line.
std::string_view FirstOrganism(std::string_view organisms) {
    std::size_t depth = 0;
    std::size_t firstComma = std::string_view::npos;
    for (std::size_t at = 0; at < organisms.size(); ++at) {
        const char c = organisms[at];
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        if (c != ',' || depth != 0) continue;
        if (firstComma == std::string_view::npos) firstComma = at;
        if (organisms.substr(at).starts_with(", and ")) return organisms.substr(0, firstComma);
    }
    return organisms;
}

// The scientific name of an organism from its OS lines: the final full stop goes, and so do
// the common names and synonyms that follow it in parentheses, which begin with a capital;
// a qualifier such as "(strain K12)" stays.
std::string_view ScientificName(std::string_view organism) {
    if (organism.ends_with('.')) organism.remove_suffix(1);
    organism = Trimmed(FirstOrganism(organism));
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

// The first name of a gene line in the free text of Swiss-Prot before 2004 ("GN   HNRPA1.",
// "GN   BMH1 OR BMH."), which has no "NAME=" items; empty for the word "and" that separates the
// genes of today's lines.
std::string_view FreeTextGene(std::string_view text) {
    if (text.find('=') != std::string_view::npos) return {};
    std::string_view word = Trimmed(text);
    word = word.substr(0, word.find_first_of(" \t,;"));
    if (word.ends_with('.')) word.remove_suffix(1);
    return word == "and" ? std::string_view() : word;
}

// A value that names nothing: some tools write "VERSION     ." for a missing version.
bool IsMissing(std::string_view value) { return value.empty() || value == "."; }

}  // namespace

TRecordHeader::TRecordHeader() {
    line_.reserve(kLineLimit);
    for (std::string* value :
         {&entryName_, &accession_, &version_, &sequenceVersion_, &definition_, &proteinName_,
          &organism_, &taxon_, &gene_, &locusName_, &orfName_, &freeGene_, &level_}) {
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
            case kByteOrderMark.front():
                keeping_ = true;
                break;
            case 'X':
                // An XX line matters only where it tells an EMBL record from a UniProtKB entry.
                keeping_ = layout_ == rlUniProt;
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
        DecodeEntities(line_);
        std::string_view line = line_;
        if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
        TakeLine(line);
    } else if (atLineStart_) {
        inDefinition_ = false;  // an empty line ends the definition
    }
    line_.clear();
    atLineStart_ = true;
    keeping_ = false;
}

void TRecordHeader::TakeLine(std::string_view line) {
    std::string_view rest;
    if (line.starts_with('L') && StartsWithKeyword(line, kLocus, rest)) {
        Clear();
        begun_ = true;
        Append(entryName_, FirstWord(rest));
        return;
    }
    if (line.starts_with('I') && StartsWithKeyword(line, kId, rest)) {
        TakeIdLine(rest);
        return;
    }
    if (layout_ == rlGenBank) {
        TakeGenBankLine(line);
        return;
    }
    // "KW   text": a keyword of two letters, then the text after the spaces that follow it,
    // however many there are.
    if (line.size() < 2 || (line.size() > 2 && !IsBlank(line[2]))) return;
    const std::string_view keyword = line.substr(0, 2);
    const std::string_view text = WithoutLeadingBlanks(line.substr(2));
    // XX lines are EMBL's; UniProtKB never writes them. ENA's patent proteins have ID
    // lines of Swiss-Prot's old form ("ID   DI500001  STANDARD;  PRT;  111 AA.").
    if (layout_ == rlUniProt && keyword == "XX") {
        layout_ = rlEmbl;
        database_ = {};
        sequenceVersion_.clear();
        version_.clear();
    }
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
        if (!definition_.empty()) Append(definition_, " ");
        Append(definition_, text);
        return;
    }
    inDefinition_ = false;
    std::string_view rest;
    // The first byte tells most lines apart without a comparison.
    const char first = line.empty() ? '\0' : line.front();
    if (first == 'A' && StartsWithKeyword(line, kAccession, rest)) {
        accession_.clear();
        Append(accession_, FirstWord(rest));
    } else if (first == 'V' && StartsWithKeyword(line, kVersion, rest)) {
        version_.clear();
        Append(version_, FirstWord(rest));
    } else if (first == 'D' && StartsWithKeyword(line, kDefinition, rest)) {
        definition_.clear();
        Append(definition_, Trimmed(rest));
        inDefinition_ = true;
    }
}

// "ID   X56734; SV 1; linear; mRNA; STD; PLN; 1859 BP." for EMBL/ENA (older files: "ID   HSFOS
// standard; RNA; HUM; 2000 BP."), "ID   HBA_HUMAN   Reviewed;   142 AA." for UniProtKB (older
// files: "STANDARD;" and "PRELIMINARY;"; IPI's entries: "ID   IPI00383150.2  IPI;  PRT;  457 AA.").
void TRecordHeader::TakeIdLine(std::string_view text) {
    Clear();
    begun_ = true;
    text = Trimmed(text);
    Append(entryName_, FirstItem(text));
    // EMBL's protein records end in "AA." too, but never say how they were reviewed (its patent
    // proteins do, and are told apart by the lines that follow: TakeLine).
    const auto says = [text](std::string_view word) {
        return text.find(word) != std::string_view::npos;
    };
    const bool reviewed = says(" Reviewed;") || says(" STANDARD;");
    const bool unreviewed = says(" Unreviewed;") || says(" PRELIMINARY;");
    const bool ipi = says(" IPI;");
    if (text.ends_with(" AA.") && (reviewed || unreviewed || ipi)) {
        layout_ = rlUniProt;
        database_ = ipi ? "IPI" : unreviewed ? "tr" : "sp";
        // IPI names an entry by its accession and version.
        const std::size_t dot = entryName_.rfind('.');
        if (ipi && dot != std::string::npos) {
            Append(version_, entryName_);
            Append(sequenceVersion_, LeadingDigits(std::string_view(entryName_).substr(dot + 1)));
        }
        return;
    }
    layout_ = rlEmbl;
    const std::size_t field = text.find("; SV ");
    if (field != std::string_view::npos) {
        Append(sequenceVersion_, FirstItem(text.substr(field + 5)));
    }
    ComposeVersion(entryName_);
}

// ACCESSION.VERSION of an EMBL/ENA record whose ID line gives the version; none without an
// accession.
void TRecordHeader::ComposeVersion(std::string_view accession) {
    if (sequenceVersion_.empty() || IsMissing(accession)) return;
    version_.clear();
    Append(version_, accession);
    Append(version_, ".");
    Append(version_, sequenceVersion_);
}

void TRecordHeader::AppendLine(std::string& value, std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) return;
    if (!value.empty()) Append(value, " ");
    Append(value, text);
}

void TRecordHeader::TakeEmblLine(std::string_view keyword, std::string_view text) {
    if (keyword == "AC") {
        if (!accession_.empty() || IsMissing(FirstItem(text))) return;
        Append(accession_, FirstItem(text));
        ComposeVersion(accession_);
    } else if (keyword == "SV") {
        // Older files' SV line ("SV   V01512.1"); the ID line's SV field, where it has one,
        // stands.
        if (!sequenceVersion_.empty() || IsMissing(FirstWord(text))) return;
        version_.clear();
        Append(version_, FirstWord(text));
    } else if (keyword == "DE") {
        AppendLine(definition_, text);
    }
}

void TRecordHeader::TakeUniProtLine(std::string_view keyword, std::string_view text) {
    bool found = false;
    if (keyword == "AC") {
        if (accession_.empty() && !IsMissing(FirstItem(text))) {
            Append(accession_, FirstItem(text));
        }
    } else if (keyword == "DE") {
        AppendLine(definition_, text);
        // The names of the entry itself come first; after "Contains:" or "Includes:" come
        // those of its parts, up to its flags.
        if (text.starts_with("Contains:") || text.starts_with("Includes:")) {
            inParts_ = true;
        } else if (text.starts_with("Flags:")) {
            inParts_ = false;
            if (text.find("Fragments") != std::string_view::npos) {
                fragments_ = " (Fragments)";
            } else if (text.find("Fragment") != std::string_view::npos) {
                fragments_ = " (Fragment)";
            }
        } else if (inParts_) {
            return;
        } else if (text.starts_with("RecName:") && !fromRecName_) {
            const std::string_view name = ItemValue(text, "Full=", found);
            if (!found) return;
            proteinName_.clear();
            Append(proteinName_, name);
            fromRecName_ = true;
        } else if (text.starts_with("SubName:") && proteinName_.empty()) {
            Append(proteinName_, ItemValue(text, "Full=", found));
        }
    } else if (keyword == "OS") {
        AppendLine(organism_, text);
    } else if (keyword == "OX") {
        const std::size_t at = text.find("NCBI_TaxID=");
        if (at != std::string_view::npos && taxon_.empty()) {
            Append(taxon_, LeadingDigits(text.substr(at + 11)));
        }
    } else if (keyword == "GN") {
        // UniProtKB names a gene without a name by its ordered locus name, else its ORF name.
        const std::string_view name = ItemValue(text, "Name=", found);
        if (found && gene_.empty()) Append(gene_, name);
        const std::string_view locus = ItemValue(text, "OrderedLocusNames=", found);
        if (found && locusName_.empty()) Append(locusName_, FirstOfList(locus));
        const std::string_view orf = ItemValue(text, "ORFNames=", found);
        if (found && orfName_.empty()) Append(orfName_, FirstOfList(orf));
        // Only the first gene line's free text names the gene; later ones go on its list.
        if (!geneLineSeen_) Append(freeGene_, FreeTextGene(text));
        geneLineSeen_ = true;
    } else if (keyword == "PE") {
        if (level_.empty()) Append(level_, LeadingDigits(Trimmed(text)));
    } else if (keyword == "DT") {
        const std::size_t at = text.find("sequence version ");
        if (at != std::string_view::npos && sequenceVersion_.empty()) {
            Append(sequenceVersion_, LeadingDigits(text.substr(at + 17)));
        }
    }
}

void TRecordHeader::Clear() {
    for (std::string* value :
         {&entryName_, &accession_, &version_, &sequenceVersion_, &definition_, &proteinName_,
          &organism_, &taxon_, &gene_, &locusName_, &orfName_, &freeGene_, &level_}) {
        value->clear();
    }
    inDefinition_ = false;
    layout_ = rlGenBank;
    begun_ = false;
    database_ = {};
    fromRecName_ = false;
    inParts_ = false;
    geneLineSeen_ = false;
    fragments_ = {};
}

void TRecordHeader::Reset() {
    Clear();
    line_.clear();
    atLineStart_ = true;
    keeping_ = false;
}

std::string_view TRecordHeader::Id() const {
    // UniProtKB's entries have no ACCESSION.VERSION but IPI's.
    if (!IsMissing(version_)) return version_;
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
    add("GN=", !gene_.empty()        ? gene_
               : !locusName_.empty() ? locusName_
               : !orfName_.empty()   ? orfName_
                                     : freeGene_);
    add("PE=", level_);
    add("SV=", sequenceVersion_);
    return line;
}
