// The feature table's lines, their columns and the quoting of qualifier values.
#include "features/FeatureTable.h"

#include <algorithm>
#include <cstring>

#include "vectors/ShortScans.h"

namespace {

constexpr std::size_t kKeyColumn = 5;
constexpr std::size_t kTextColumn = 21;
// What comes before the text of a line that goes on with a location or a qualifier.
constexpr char kGenBankIndent[] = "                     ";
constexpr char kEmblIndent[] = "FT                   ";
static_assert(sizeof kGenBankIndent == kTextColumn + 1 && sizeof kEmblIndent == kTextColumn + 1);

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// starts_with for a prefix known when compiled, compared in a few words rather than by a call.
template <std::size_t Size>
bool Begins(std::string_view line, const char (&prefix)[Size]) {
    return line.size() >= Size - 1 && std::memcmp(line.data(), prefix, Size - 1) == 0;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool OddQuotes(std::string_view text) { return HoldsByteOddly(text, '"'); }

// Where a qualifier's name ends at its '=', which comes after a few bytes.
std::size_t EqualsSign(std::string_view text) { return FirstByte(text, '='); }

// Ends a quoted value read without its opening quote: drops its closing quote (or, where it has
// none, gives back the opening one) and turns its doubled quotes into one, in place.
void Unquote(std::string& value) {
    if (!value.empty() && value.back() == '"') {
        value.pop_back();
    } else {
        value.insert(0, 1, '"');
    }
    std::size_t quote = value.find('"');
    if (quote == std::string::npos) return;
    std::size_t kept = quote;
    for (std::size_t i = quote; i < value.size(); ++i) {
        value[kept++] = value[i];
        if (value[i] == '"' && i + 1 < value.size() && value[i + 1] == '"') ++i;
    }
    value.resize(kept);
}

// Values' room kept from one feature for the next: a few, none large, so that it costs no
// memory to speak of.
constexpr std::size_t kSpareValues = 16;
constexpr std::size_t kLargestSpareValue = std::size_t{16} << 10;

}  // namespace

void TFeatureTableReader::KeepQualifiers(std::vector<std::string> names) {
    keptQualifiers_ = std::move(names);
    keptStarts_ = {};
    for (const std::string& name : keptQualifiers_) {
        if (!name.empty() && name.size() < keptStarts_.size()) {
            keptStarts_[name.size()] |= std::uint32_t{1} << (name.front() & 31);
        }
    }
}

bool TFeatureTableReader::Keeps(std::string_view name) const noexcept {
    if (keptQualifiers_.empty()) return true;
    if (name.empty()) return false;
    // Most names differ from every kept one in their length or their first letter.
    if (name.size() < keptStarts_.size() &&
        (keptStarts_[name.size()] >> (name.front() & 31) & 1) == 0) {
        return false;
    }
    return std::any_of(
        keptQualifiers_.begin(), keptQualifiers_.end(), [name](const std::string& kept) {
            return kept.size() == name.size() && kept.front() == name.front() && kept == name;
        });
}

const std::string* TFeature::Find(std::string_view name) const noexcept {
    for (const TQualifier& qualifier : Qualifiers) {
        if (qualifier.Name == name) return &qualifier.Value;
    }
    return nullptr;
}

void TFeatureTableReader::Feed(std::string_view piece) {
    const std::size_t room = kLineLimit - line_.size();
    if (piece.size() > room) lineCut_ = true;
    line_.append(piece.substr(0, std::min(room, piece.size())));
}

void TFeatureTableReader::EndLine() {
    TakeLine(line_);
    line_.clear();
    lineCut_ = false;
}

void TFeatureTableReader::TakeLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The commonest lines of a table, those of a feature's location and qualifiers (a
    // /translation's letters) after its first, in the table's own layout: straight to their
    // text. The tabs of a skipped feature's text change nothing of where its values end.
    if (inFeature_ && line.size() > kTextColumn &&
        ((inGenBankTable_ && Begins(line, kGenBankIndent)) || Begins(line, kEmblIndent))) {
        const std::string_view text = line.substr(kTextColumn);
        if (skipping_) {
            SkipText(Trimmed(text));
            return;
        }
        if (!HoldsByte(text, '\t')) {
            TakeText(Trimmed(text));
            return;
        }
    }
    if (HoldsByte(line, '\t')) {
        // Some tools indent with tabs: taken to the next of every eighth column, as a terminal
        // shows them, they give the table's columns.
        expanded_.clear();
        for (const char c : line) {
            if (c != '\t') {
                expanded_ += c;
                continue;
            }
            expanded_.append(8 - expanded_.size() % 8, ' ');
        }
        line = expanded_;
    }
    TakeCleanLine(line);
}

void TFeatureTableReader::Finish() {
    EndFeature();
    inGenBankTable_ = false;
    line_.clear();
    lineCut_ = false;
}

void TFeatureTableReader::TakeCleanLine(std::string_view line) {
    if (line.starts_with("FT ") || line == "FT") {
        TakeFeatureLine(line);
        return;
    }
    if (inGenBankTable_ && !line.empty() && line.front() == ' ') {
        TakeFeatureLine(line);
        return;
    }
    EndFeature();
    if (line.starts_with("FEATURES")) {
        inGenBankTable_ = true;
    } else if (!line.empty() && line.front() != ' ') {
        inGenBankTable_ = false;
    }
}

void TFeatureTableReader::TakeFeatureLine(std::string_view line) {
    if (line.size() <= kKeyColumn) return;
    const std::string_view rest = line.substr(kKeyColumn);
    // Inside a quoted value, a line is the value's, whatever it begins with.
    if (rest.front() != ' ' && !(inQualifier_ && quoteOpen_)) {
        EndFeature();
        std::size_t keyEnd = 0;
        while (keyEnd < rest.size() && !IsSpace(rest[keyEnd])) ++keyEnd;
        const std::string_view key = rest.substr(0, keyEnd);
        inFeature_ = true;
        skipping_ = !kept_.empty() && std::find(kept_.begin(), kept_.end(), key) == kept_.end();
        if (skipping_) return;
        feature_.Key = key;
        feature_.Location = Trimmed(rest.substr(keyEnd));
        featureBytes_ = rest.size();
        return;
    }
    if (!inFeature_) return;
    const std::string_view text = Trimmed(rest);
    if (skipping_) {
        SkipText(text);
        return;
    }
    TakeText(text);
}

void TFeatureTableReader::SkipText(std::string_view text) {
    // Only where its quoted values end matters: a line inside one is no feature's first line.
    if (quoteOpen_) {
        quoteOpen_ = !OddQuotes(text);
    } else if (!text.empty() && text.front() == '/') {
        const std::size_t equals = EqualsSign(text);
        quoteOpen_ = equals != std::string_view::npos && equals + 1 < text.size() &&
                     text[equals + 1] == '"' && OddQuotes(text.substr(equals + 1));
    }
    inQualifier_ = quoteOpen_;
}

void TFeatureTableReader::TakeText(std::string_view text) {
    featureBytes_ += text.size();
    if (featureBytes_ > kFeatureLimit) {
        // Passed over, its quotes still followed, so that the feature ends where it ends.
        feature_.Cut = true;
        if (inQualifier_ && quoteOpen_ && OddQuotes(text)) {
            EndQualifier();
        }
        return;
    }
    if (inQualifier_ && quoteOpen_) {
        AppendValue(text);
        return;
    }
    if (!text.empty() && text.front() == '/') {
        EndQualifier();
        const std::size_t equals = EqualsSign(text);
        const std::string_view name =
            text.substr(1, equals == std::string_view::npos ? std::string_view::npos : equals - 1);
        storing_ = Keeps(name);
        TQualifier* qualifier = storing_ ? &feature_.Qualifiers.emplace_back() : nullptr;
        if (qualifier != nullptr) qualifier->Name = name;
        inQualifier_ = true;
        quoted_ = false;
        quoteOpen_ = false;
        if (equals == std::string_view::npos) return;
        const std::string_view value = text.substr(equals + 1);
        quoted_ = !value.empty() && value.front() == '"';
        // A quoted value is closed once its quotes pair up: the opening one, each doubled one,
        // and the closing one.
        quoteOpen_ = quoted_ && OddQuotes(value);
        if (qualifier != nullptr) {
            qualifier->HasValue = true;
            inTranslation_ = name == "translation";
            if (!spareValues_.empty()) {
                qualifier->Value = std::move(spareValues_.back());
                spareValues_.pop_back();
            }
            // A quoted value is kept without its opening quote.
            qualifier->Value.assign(quoted_ ? value.substr(1) : value);
        }
        // An unquoted value may go on over the next lines; a quoted one ends at its last quote.
        if (quoted_ && !quoteOpen_) EndQualifier();
        return;
    }
    if (inQualifier_) {
        // An unquoted value that goes on (a long /transl_except): its pieces join as they are.
        if (storing_) feature_.Qualifiers.back().Value += text;
        return;
    }
    feature_.Location += text;
}

void TFeatureTableReader::AppendValue(std::string_view text) {
    if (storing_) {
        TQualifier& qualifier = feature_.Qualifiers.back();
        if (!inTranslation_) qualifier.Value += ' ';
        qualifier.Value += text;
    }
    if (OddQuotes(text)) quoteOpen_ = !quoteOpen_;
    if (!quoteOpen_) EndQualifier();
}

void TFeatureTableReader::EndQualifier() {
    if (!inQualifier_) return;
    if (storing_ && quoted_) Unquote(feature_.Qualifiers.back().Value);
    storing_ = false;
    inQualifier_ = false;
    quoted_ = false;
    quoteOpen_ = false;
}

void TFeatureTableReader::EndFeature() {
    if (!inFeature_) return;
    inFeature_ = false;
    if (skipping_) {
        skipping_ = false;
        inQualifier_ = false;
        quoteOpen_ = false;
        return;
    }
    EndQualifier();
    handler_(feature_);
    // Cleared in place, so that a handler that leaves the feature as it is leaves its room.
    feature_.Key.clear();
    feature_.Location.clear();
    for (TQualifier& qualifier : feature_.Qualifiers) {
        if (spareValues_.size() == kSpareValues) break;
        if (qualifier.Value.capacity() > kLargestSpareValue) continue;
        spareValues_.push_back(std::move(qualifier.Value));
    }
    feature_.Qualifiers.clear();
    feature_.Cut = false;
    featureBytes_ = 0;
}
