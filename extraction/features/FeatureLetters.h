// The bases a feature's location covers, taken from its record's sequence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "features/Location.h"

// The letters of every part in turn, a part on the complementary strand reverse complemented
// (IUPAC's ambiguity letters too, each letter's case kept). A site between two bases gives
// none. Throws ELocationError where a part lies outside the sequence (see CheckLocation); a
// location on another record is not for this.
std::string LocationLetters(std::string_view sequence, const TLocation& location, bool circular);

// The letter that pairs with a nucleotide letter, in its case; a letter that is no base stays.
char Complement(char letter) noexcept;

// How many letters of the location's reading come before the base at `position` of the
// record, read on the strand `reverse` says; none where no part covers it so.
std::optional<std::uint64_t> OffsetInLocation(const TLocation& location, std::uint64_t position,
                                              bool reverse, std::uint64_t length);
