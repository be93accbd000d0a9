// NCBI's bracketed attributes, in the order its genome downloads give them.
#include "features/FeatureHeaders.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace {

// The qualifiers a header reads, each looked at once however many the feature has.
enum TSlot {
    slGene,
    slLocusTag,
    slDbXref,
    slProduct,
    slCodonStart,
    slException,
    slSlippage,
    slTranslExcept,
    slNcRnaClass,
    slPseudo,
    slId,
    slOther,
};
constexpr std::size_t kSlots = slOther;

TSlot SlotOf(std::string_view name, bool coding) {
    switch (name.size()) {
        case 4:
            if (name == "gene") return slGene;
            break;
        case 6:
            if (name == "pseudo") return slPseudo;
            break;
        case 7:
            if (name == "db_xref") return slDbXref;
            if (name == "product") return slProduct;
            break;
        case 9:
            if (name == "locus_tag") return slLocusTag;
            if (name == "exception") return slException;
            break;
        case 10:
            if (name == "pseudogene") return slPseudo;
            if (coding && name == "protein_id") return slId;
            break;
        case 11:
            if (name == "codon_start") return slCodonStart;
            if (!coding && name == "ncRNA_class") return slNcRnaClass;
            break;
        case 13:
            if (name == "transl_except") return slTranslExcept;
            if (!coding && name == "transcript_id") return slId;
            break;
        case 18:
            if (name == "ribosomal_slippage") return slSlippage;
            break;
        default:
            break;
    }
    return slOther;
}

// Writes the header's pieces into room made for them at once: they are short, and each is
// copied by a few moves of words, where std::string's append checks its room and calls memcpy
// for every piece.
class TPieces {
  public:
    explicit TPieces(char* at) noexcept : at_(at) {}

    void Put(std::string_view piece) noexcept {
        const char* from = piece.data();
        const std::size_t size = piece.size();
        // The first and the last bytes of a size each, which overlap where the piece is shorter
        // than two of them.
        if (size >= 16) {
            for (std::size_t done = 0; done + 16 < size; done += 16)
                Copy<16>(from + done, at_ + done);
            Copy<16>(from + size - 16, at_ + size - 16);
        } else if (size >= 8) {
            Copy<8>(from, at_);
            Copy<8>(from + size - 8, at_ + size - 8);
        } else if (size >= 4) {
            Copy<4>(from, at_);
            Copy<4>(from + size - 4, at_ + size - 4);
        } else {
            for (std::size_t i = 0; i < size; ++i) at_[i] = from[i];
        }
        at_ += size;
    }
    void Put(char c) noexcept { *at_++ = c; }
    char* At() const noexcept { return at_; }
    void Back(char* to) noexcept { at_ = to; }

  private:
    template <std::size_t Size>
    static void Copy(const char* from, char* to) noexcept {
        char word[Size];
        std::memcpy(word, from, Size);
        std::memcpy(to, word, Size);
    }

    char* at_;
};

// `opening` is " [NAME=".
void Attribute(TPieces& line, std::string_view opening, std::string_view value) {
    line.Put(opening);
    line.Put(value);
    line.Put(']');
}

// The literal text of a header besides its values, and the digits of its number, at most.
constexpr std::size_t kHeaderFrame = 512;

// As std::isspace in the C locale.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

void AppendFeatureHeader(std::string& line, std::string_view record, const TFeature& feature,
                         const TLocation& location, std::uint64_t number, TFeatureEntry entry) {
    const bool coding = entry != feOtherBases;
    // The first qualifier of each slot, and how many there are.
    std::array<const TQualifier*, kSlots> first{};
    std::array<unsigned, kSlots> count{};
    // The room the header can take: each value it reads once with a comma after it, the name
    // part's value once more, the key twice. The others (a /translation of megabytes) take
    // none.
    std::size_t room =
        kHeaderFrame + record.size() + 2 * feature.Key.size() + feature.Location.size();
    for (const TQualifier& qualifier : feature.Qualifiers) {
        const TSlot slot = SlotOf(qualifier.Name, coding);
        if (slot == slOther) continue;
        room += qualifier.Value.size() + 1;
        if (count[slot]++ == 0) first[slot] = &qualifier;
    }
    for (const TSlot named : {slId, slLocusTag}) {
        if (count[named] > 0) room += first[named]->Value.size();
    }
    // Every value of the slot's qualifiers, joined by commas (a comma only after some letters),
    // as one attribute; none where they give no letters.
    const std::size_t lineStart = line.size();
    line.resize(lineStart + room);
    TPieces pieces(line.data() + lineStart);
    const auto joined = [&](TSlot slot, std::string_view opening) {
        if (count[slot] == 0) return;
        char* const before = pieces.At();
        pieces.Put(opening);
        char* const start = pieces.At();
        if (count[slot] == 1) {
            pieces.Put(first[slot]->Value);
        } else {
            const std::string_view qualifier = first[slot]->Name;
            for (const TQualifier& each : feature.Qualifiers) {
                if (each.Name != qualifier) continue;
                if (pieces.At() > start) pieces.Put(',');
                pieces.Put(each.Value);
            }
        }
        if (pieces.At() == start) {
            pieces.Back(before);
            return;
        }
        pieces.Put(']');
    };

    pieces.Put("lcl|");
    pieces.Put(record);
    if (entry == feProtein) {
        pieces.Put("_prot_");
    } else if (entry == feCodingBases) {
        pieces.Put("_cds_");
    } else {
        pieces.Put('_');
        for (const char c : feature.Key)
            pieces.Put(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
        pieces.Put('_');
    }
    const std::string* id = count[slId] > 0 ? &first[slId]->Value : nullptr;
    const bool identified = id != nullptr && !id->empty();
    // A CDS without a protein (a pseudogene's) is named after its locus instead, as NCBI's
    // current files name it; other keys without a transcript have no name part.
    const std::string* name = identified                        ? id
                              : coding && count[slLocusTag] > 0 ? &first[slLocusTag]->Value
                                                                : nullptr;
    if (name != nullptr && !name->empty()) {
        pieces.Put(*name);
        pieces.Put('_');
    }
    pieces.Back(std::to_chars(pieces.At(), pieces.At() + 24, number).ptr);

    joined(slGene, " [gene=");
    joined(slLocusTag, " [locus_tag=");
    joined(slDbXref, " [db_xref=");
    joined(slProduct, coding ? " [protein=" : " [product=");
    joined(slNcRnaClass, " [ncRNA_class=");
    if (count[slCodonStart] > 0 && first[slCodonStart]->Value != "1") {
        Attribute(pieces, " [frame=", first[slCodonStart]->Value);
    }
    // NCBI marks partial ends on coding sequences only; its RNA entries leave them to the
    // location's '<' and '>'.
    const bool partial5 = coding && location.Partial5();
    const bool partial3 = coding && location.Partial3();
    if (partial5 || partial3) {
        Attribute(pieces, " [partial=", partial5 && partial3 ? "5',3'" : partial5 ? "5'" : "3'");
    }
    joined(slTranslExcept, " [transl_except=");
    joined(slException, " [exception=");
    if (count[slSlippage] > 0 && count[slException] == 0) {
        Attribute(pieces, " [exception=", "ribosomal slippage");
    }
    if (count[slPseudo] > 0) Attribute(pieces, " [pseudo=", "true");
    if (identified) Attribute(pieces, coding ? " [protein_id=" : " [transcript_id=", *id);
    pieces.Put(" [location=");
    // The location without its spaces: most have none, and are taken whole.
    const std::string_view where = feature.Location;
    if (std::none_of(where.begin(), where.end(), IsBlank)) {
        pieces.Put(where);
    } else {
        for (const char c : where) {
            if (!IsBlank(c)) pieces.Put(c);
        }
    }
    pieces.Put(']');
    Attribute(pieces, " [gbkey=", feature.Key);
    line.resize(static_cast<std::size_t>(pieces.At() - line.data()));
}

std::string FeatureHeader(std::string_view record, const TFeature& feature,
                          const TLocation& location, std::uint64_t number, TFeatureEntry entry) {
    std::string line;
    AppendFeatureHeader(line, record, feature, location, number, entry);
    return line;
}
