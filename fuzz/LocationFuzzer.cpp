// Fuzzes the location grammar and what is made of a location: any text either reads as a
// location or is refused with an ELocationError that has a message; a location read takes only
// letters of its record (the record is a buffer of exactly its length, so that the sanitizers
// see any read past it), as many as its parts cover, in the bounds CheckLocation allows; its
// translation and its features' header lines never fail.
//
// Input: the first byte picks the record's length (1 to 256) and whether it is circular; the
// rest is the location's text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "features/FeatureHeaders.h"
#include "features/FeatureLetters.h"
#include "features/Location.h"
#include "features/Translation.h"

namespace {

std::uint64_t Covered(const TLocation& location, std::uint64_t length) {
    std::uint64_t total = 0;
    for (const TLocationPart& part : location.Parts) {
        if (part.Between) continue;
        total +=
            part.Start <= part.End ? part.End - part.Start + 1 : length - part.Start + 1 + part.End;
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t length = static_cast<std::size_t>(data[0] & 0x7F) * 2 + 1;
    const bool circular = (data[0] & 0x80) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    TLocation location;
    try {
        location = ParseLocation(text);
    } catch (const ELocationError& error) {
        fuzzcheck::Expect(std::string_view(error.what()).size() > 0, "a refusal has a message");
        return 0;
    }
    fuzzcheck::Expect(!location.Parts.empty(), "a location has a part");
    if (location.Remote()) return 0;

    // The record in a buffer of its own length, its letters telling their places apart.
    const std::unique_ptr<char[]> record(new char[length]);
    for (std::size_t i = 0; i < length; ++i) record[i] = "acgtn"[i % 5];
    const std::string_view sequence(record.get(), length);
    std::string letters;
    try {
        letters = LocationLetters(sequence, location, circular);
    } catch (const ELocationError& error) {
        fuzzcheck::Expect(std::string_view(error.what()).size() > 0, "a refusal has a message");
        return 0;
    }
    fuzzcheck::Expect(letters.size() == Covered(location, length), "the letters the parts cover");

    TFeature feature;
    feature.Key = "CDS";
    feature.Location = std::string(text);
    TTranslationRules rules;
    rules.Code = FindGeneticCode(11);
    rules.Complete5 = !location.Partial5();
    rules.Complete3 = !location.Partial3();
    const std::string protein = Translate(letters, rules);
    fuzzcheck::Expect(protein.size() <= letters.size() / 3 + 1, "a residue a codon at most");
    const std::string header = FeatureHeader("REC.1", feature, location, 1, feProtein);
    fuzzcheck::Expect(header.starts_with("lcl|REC.1_prot_1 "), "the header's identifier");
    return 0;
}
