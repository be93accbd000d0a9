// A feature's location in the INSDC feature table's grammar: single bases, ranges, sites between
// two bases, complement(), join() and order(), partial and uncertain ends (`(102.110)..200`,
// `one-of(3,6)..20`), and locations on other records.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// One stretch of bases, in the order the feature reads them.
struct TLocationPart {
    // 1-based and inclusive, Start <= End on the record as written; a range whose start lies
    // after its end (5000..100) runs over the origin of a circular record. A site between two
    // bases (`123^124`) has Start 123, End 124 and Between set: it covers no base.
    std::uint64_t Start = 0;
    std::uint64_t End = 0;
    bool Reverse = false;  // on the complementary strand
    bool Between = false;
    // The range's first or last base (as written, not as read) lies beyond what is given:
    // `<100..200` and `100..>200`.
    bool BeforeStart = false;
    bool AfterEnd = false;
    // Another record's accession, where the part lies there (`J00194.1:100..202`).
    std::string Record;
};

struct TLocation {
    std::vector<TLocationPart> Parts;
    bool Order = false;  // order(): the parts are no one stretch once joined
    // Whether any part lies on another record.
    bool Remote() const noexcept;
    // The 5' or 3' end of what the feature reads lies beyond what the record gives.
    bool Partial5() const noexcept;
    bool Partial3() const noexcept;
};

// A location that cannot be read, or whose bases lie outside its record.
class ELocationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads a location, spaces and line breaks anywhere in it ignored. Throws ELocationError, its
// message saying what is wrong and where.
TLocation ParseLocation(std::string_view text);
// The same into `location`, whose parts' room is used again.
void ParseLocation(std::string_view text, TLocation& location);

// Checks that every part of a location on this record lies within its `length` bases; a range
// over the origin, only on a circular record. Throws ELocationError.
void CheckLocation(const TLocation& location, std::uint64_t length, bool circular);
