// Gathering a record's features, and its topology from its first line.
#include "features/RecordFeatures.h"

#include <algorithm>

namespace {

// Enough of a LOCUS or ID line to reach its topology.
constexpr std::size_t kFirstLineKept = 256;

// The number before the first of `units` in `line` ("9609 bp", "9609 BP."); 0 where none.
std::uint64_t NumberBefore(std::string_view line, std::string_view unit) {
    const std::size_t at = line.find(unit);
    if (at == std::string_view::npos) return 0;
    std::size_t begin = at;
    while (begin > 0 && line[begin - 1] >= '0' && line[begin - 1] <= '9') --begin;
    std::uint64_t number = 0;
    for (std::size_t i = begin; i < at && i - begin < 15; ++i) {
        number = number * 10 + static_cast<unsigned>(line[i] - '0');
    }
    return number;
}

}  // namespace

TRecordFeatures::TRecordFeatures() : reader_([this](TFeature& feature) { TakeFeature(feature); }) {
    line_.reserve(kFirstLineKept);
}

void TRecordFeatures::TakePiece(std::string_view piece, bool endsLine) {
    reader_.Feed(piece);
    line_.append(piece.substr(0, std::min(piece.size(), kFirstLineKept - line_.size())));
    inLine_ = !endsLine;
    if (endsLine) {
        reader_.EndLine();
        TakeFirstLine(line_);
        line_.clear();
    }
}

void TRecordFeatures::TakeFeature(TFeature& feature) {
    auto count = std::find_if(counts_.begin(), counts_.end(),
                              [&](const auto& entry) { return entry.first == feature.Key; });
    if (count == counts_.end()) count = counts_.insert(counts_.end(), {feature.Key, 0});
    const std::uint64_t number = ++count->second;
    if (take_) {
        take_(feature, number);
        return;
    }
    features_.push_back(std::move(feature));
    numbers_.push_back(number);
}

void TRecordFeatures::TakeFirstLine(std::string_view line) {
    // GenBank writes the topology as a word of the LOCUS line, EMBL as a field of the ID line.
    if (line.starts_with("LOCUS ")) {
        circular_ =
            line.find(" circular ") != std::string_view::npos || line.ends_with(" circular");
        statedLength_ = NumberBefore(line, " bp ");
    } else if (line.starts_with("ID ")) {
        circular_ = line.find("; circular;") != std::string_view::npos;
        statedLength_ = NumberBefore(line, " BP.");
    }
}

void TRecordFeatures::Clear() {
    reader_.Finish();
    line_.clear();
    inLine_ = false;
    features_.clear();
    numbers_.clear();
    circular_ = false;
    statedLength_ = 0;
}

void TRecordFeatures::BeginSource() {
    Clear();
    counts_.clear();
}
