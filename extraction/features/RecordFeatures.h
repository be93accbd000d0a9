// The features of the record being read, gathered from its header lines as the run reads them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/FeatureTable.h"

class TRecordFeatures {
  public:
    TRecordFeatures();

    // The next piece of a header line, and its end.
    void Feed(std::string_view piece);
    void EndLine();
    // The header has ended at its start marker: the last feature is complete.
    void Finish() { reader_.Finish(); }
    // The record has ended: its features are forgotten.
    void Clear();

    std::vector<TFeature>& Features() noexcept { return features_; }
    // Whether the LOCUS or ID line calls the molecule circular, so that a location may run over
    // its origin.
    bool Circular() const noexcept { return circular_; }
    // The length in bases the LOCUS or ID line states; 0 where it states none.
    std::uint64_t StatedLength() const noexcept { return statedLength_; }

  private:
    TFeatureTableReader reader_;
    std::vector<TFeature> features_;
    std::string line_;  // the first bytes of the current line
    bool circular_ = false;
    std::uint64_t statedLength_ = 0;
};
