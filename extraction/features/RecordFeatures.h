// The features of the record being read, gathered from its header lines as the run reads them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/FeatureTable.h"

class TRecordFeatures {
  public:
    TRecordFeatures();
    TRecordFeatures(const TRecordFeatures&) = delete;
    TRecordFeatures& operator=(const TRecordFeatures&) = delete;

    // The next piece of a header line, `endsLine` where it ends the line.
    void Take(std::string_view piece, bool endsLine) {
        if (!inLine_ && endsLine) {
            // A whole line, as most are: read where it stands.
            reader_.Line(piece);
            if (!piece.empty() && (piece.front() == 'L' || piece.front() == 'I')) {
                TakeFirstLine(piece);
            }
            return;
        }
        TakePiece(piece, endsLine);
    }
    // The header has ended at its start marker: the last feature is complete.
    void Finish() { reader_.Finish(); }
    // The record has ended: its features are forgotten, not their count.
    void Clear();
    // A source begins: its features of each key are counted from 1 again.
    void BeginSource();

    std::vector<TFeature>& Features() noexcept { return features_; }
    // Of each of Features(), its number among the source's features of its key (from 1): NCBI's
    // genome downloads count a file's features through all its records, so that an entry's name
    // does not depend on which records are written.
    const std::vector<std::uint64_t>& Numbers() const noexcept { return numbers_; }
    // Hands each feature to `take` once it is complete, with its number (as Numbers() gives it),
    // instead of keeping it: the memory of one feature, whatever the record's table holds.
    // Nothing given: they are kept again.
    using TTake = std::function<void(const TFeature& feature, std::uint64_t number)>;
    void HandEachTo(TTake take) { take_ = std::move(take); }
    // Keeps only the features of these keys from now on (none given: every one), so that a
    // record's other features (its genes, exons, mRNAs...) take no memory.
    void KeepOnly(std::vector<std::string> keys) { reader_.KeepOnly(std::move(keys)); }
    // Keeps only the qualifiers of these names from now on (none given: every one).
    void KeepQualifiers(std::vector<std::string> names) {
        reader_.KeepQualifiers(std::move(names));
    }
    // Whether the LOCUS or ID line calls the molecule circular, so that a location may run over
    // its origin.
    bool Circular() const noexcept { return circular_; }
    // The length in bases the LOCUS or ID line states; 0 where it states none.
    std::uint64_t StatedLength() const noexcept { return statedLength_; }

  private:
    void TakePiece(std::string_view piece, bool endsLine);
    void TakeFirstLine(std::string_view line);
    void TakeFeature(TFeature& feature);

    TFeatureTableReader reader_;
    std::vector<TFeature> features_;
    std::vector<std::uint64_t> numbers_;  // of each of features_
    TTake take_;
    std::vector<std::pair<std::string, std::uint64_t>> counts_;  // the source's features, by key
    std::string line_;     // the first bytes of the current line, where it comes in pieces
    bool inLine_ = false;  // a piece of the current line has come
    bool circular_ = false;
    std::uint64_t statedLength_ = 0;
};
