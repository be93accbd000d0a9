// A record's feature table, read line by line: GenBank's FEATURES section and EMBL's FT lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TQualifier {
    std::string Name;
    // Without its quotes, a doubled quote made one; the lines of a value joined by a space
    // (a /translation's without one). Empty for a qualifier without a value (/pseudo).
    std::string Value;
    bool HasValue = false;
};

struct TFeature {
    std::string Key;
    std::string Location;  // as written, its lines joined without a space
    std::vector<TQualifier> Qualifiers;
    // The feature's text was longer than TFeatureTableReader::kFeatureLimit: what came after
    // it was passed over.
    bool Cut = false;

    // The value of the first qualifier of that name, or nullptr.
    const std::string* Find(std::string_view name) const noexcept;
    bool Has(std::string_view name) const noexcept { return Find(name) != nullptr; }
};

// Reads the lines of a record's header as they come, and hands each feature of its table to
// `handler` once its last line has been read. A feature line has the key in column 6 and the
// location or a qualifier from column 22 on, after five spaces (GenBank, after its FEATURES
// line) or after "FT" and three spaces (EMBL/ENA); the table ends at the first other line.
class TFeatureTableReader {
  public:
    // The most bytes of one line, and of one feature's text, kept.
    static constexpr std::size_t kLineLimit = 1 << 16;
    static constexpr std::size_t kFeatureLimit = std::size_t{4} << 20;

    using THandler = std::function<void(TFeature& feature)>;
    explicit TFeatureTableReader(THandler handler) : handler_(std::move(handler)) {}

    // Takes the next piece of the current line.
    void Feed(std::string_view piece);
    // Ends the current line.
    void EndLine();
    // Takes a whole line at once, where no piece of it came before: nothing is copied.
    void Line(std::string_view line) { TakeLine(line.substr(0, kLineLimit)); }
    // Hands on only the features of these keys from now on (none given: every one); the
    // others are passed over as they are read, their qualifiers never kept.
    void KeepOnly(std::vector<std::string> keys) { kept_ = std::move(keys); }
    // Keeps only the qualifiers of these names from now on (none given: every one); the others
    // are passed over as they are read, their quotes still followed.
    void KeepQualifiers(std::vector<std::string> names);
    // The header has ended (at the start marker, or the record's end): the last feature goes to
    // the handler, and the next line begins the next record.
    void Finish();

  private:
    void TakeLine(std::string_view line);
    void TakeCleanLine(std::string_view line);
    void TakeFeatureLine(std::string_view line);
    void TakeText(std::string_view text);
    void SkipText(std::string_view text);
    void AppendValue(std::string_view text);
    void EndQualifier();
    void EndFeature();
    bool Keeps(std::string_view name) const noexcept;

    THandler handler_;
    std::string line_;
    std::string expanded_;  // the current line, its tabs made spaces
    bool lineCut_ = false;
    bool inGenBankTable_ = false;
    bool inFeature_ = false;
    bool skipping_ = false;  // the running feature is of a key not kept
    std::vector<std::string> kept_;
    std::vector<std::string> keptQualifiers_;
    // For each length under 32, the last five bits of the first bytes of the names kept.
    std::array<std::uint32_t, 32> keptStarts_{};
    bool inQualifier_ = false;
    bool storing_ = false;  // the qualifier being read is kept
    bool quoted_ = false;
    bool quoteOpen_ = false;
    bool inTranslation_ = false;  // the qualifier being read is /translation
    std::size_t featureBytes_ = 0;
    TFeature feature_;
    std::vector<std::string> spareValues_;
};
