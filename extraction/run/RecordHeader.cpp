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

}  // namespace

TRecordHeader::TRecordHeader() {
    line_.reserve(kLineLimit);
    for (std::string* value : {&locus_, &accession_, &version_, &definition_}) {
        value->reserve(kValueLimit);
    }
}

void TRecordHeader::Feed(std::string_view piece) {
    if (piece.empty()) return;
    if (atLineStart_) {
        atLineStart_ = false;
        // Only a line that can begin with a keyword, or go on the definition, is kept: the
        // features that fill most of a header are passed by.
        const char first = piece.front();
        keeping_ = first == 'L' || first == 'D' || first == 'A' || first == 'V' || first == '<' ||
                   (inDefinition_ && first == ' ');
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
    if (inDefinition_ && line.starts_with(' ')) {
        const std::string_view text = Trimmed(line);
        if (text.empty()) return;
        if (!definition_.empty()) AppendDecoded(definition_, " ");
        AppendDecoded(definition_, text);
        return;
    }
    inDefinition_ = false;
    if (line.starts_with(kLocus)) {
        Clear();
        AppendDecoded(locus_, FirstWord(line.substr(kLocus.size())));
    } else if (line.starts_with(kAccession)) {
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

void TRecordHeader::Clear() {
    for (std::string* value : {&locus_, &accession_, &version_, &definition_}) value->clear();
    inDefinition_ = false;
}

void TRecordHeader::Reset() {
    Clear();
    line_.clear();
    atLineStart_ = true;
    keeping_ = false;
}

std::string_view TRecordHeader::Id() const {
    if (!version_.empty()) return version_;
    if (!accession_.empty()) return accession_;
    return locus_;
}

std::string_view TRecordHeader::Definition() const {
    std::string_view definition = definition_;
    if (definition.ends_with('.')) definition.remove_suffix(1);
    return definition;
}
