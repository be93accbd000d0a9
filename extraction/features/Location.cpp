// The location grammar, read by recursive descent over the text without its spaces.
#include "features/Location.h"

#include <algorithm>
#include <limits>

namespace {

// The largest position taken: far beyond any record, and far from overflowing.
constexpr std::uint64_t kLargestPosition = std::uint64_t{1} << 48;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class TLocationParser {
  public:
    explicit TLocationParser(std::string_view text) : text_(text) {
        // Most locations are written without a space: those are read where they stand.
        if (std::none_of(text.begin(), text.end(), IsBlank)) return;
        copy_.reserve(text.size());
        for (const char c : text) {
            if (!IsBlank(c)) copy_ += c;
        }
        text_ = copy_;
    }

    void Parse(TLocation& location) {
        location.Parts.clear();
        location.Order = false;
        if (text_.empty()) Fail("the location is empty");
        Term(location, false, 0);
        if (at_ != text_.size()) Fail(std::string("unexpected ").append(Quoted(text_[at_])));
    }

  private:
    // Nesting deeper than any real location has; a bound, so that no text exhausts the stack.
    static constexpr int kDeepest = 64;

    [[noreturn]] void Fail(const std::string& what) const {
        throw ELocationError(what + " at character " + std::to_string(at_ + 1) + " of '" +
                             Shortened() + "'");
    }

    std::string Shortened() const {
        constexpr std::size_t kShown = 60;
        std::string shown(text_.substr(0, std::min(text_.size(), kShown)));
        if (text_.size() > kShown) shown.append("...");
        return shown;
    }

    bool Take(std::string_view word) {
        if (!text_.substr(at_).starts_with(word)) return false;
        at_ += word.size();
        return true;
    }

    void Expect(char c) {
        if (at_ >= text_.size()) Fail(std::string("missing ").append(Quoted(c)));
        if (text_[at_] != c) Fail(Quoted(c).append(" expected"));
        ++at_;
    }

    static std::string Quoted(char c) {
        std::string text(3, '\'');
        text[1] = c;
        return text;
    }

    // One term: complement(), join(), order() or a base's or range's position, read on the
    // complementary strand where `reverse` says so: the parts of a join then come in reverse
    // order, each on the other strand.
    // The grammar nests; kDeepest bounds the depth of the recursion.
    // NOLINTNEXTLINE(misc-no-recursion)
    void Term(TLocation& location, bool reverse, int depth) {
        if (depth > kDeepest) Fail("the location nests too deeply");
        if (Take("complement(")) {
            Term(location, !reverse, depth + 1);
            Expect(')');
            return;
        }
        const bool join = Take("join(");
        if (join || Take("order(")) {
            if (!join) location.Order = true;
            const std::size_t first = location.Parts.size();
            do {
                Term(location, false, depth + 1);
            } while (Take(","));
            Expect(')');
            if (reverse) {
                // complement(join(a,b)) reads b's complement, then a's.
                std::reverse(location.Parts.begin() + static_cast<std::ptrdiff_t>(first),
                             location.Parts.end());
                for (auto part = location.Parts.begin() + static_cast<std::ptrdiff_t>(first);
                     part != location.Parts.end(); ++part) {
                    part->Reverse = !part->Reverse;
                }
            }
            return;
        }
        TLocationPart part = Span();
        part.Reverse = reverse;
        location.Parts.push_back(std::move(part));
    }

    // [ACCESSION:]POSITION[..POSITION | ^POSITION]
    TLocationPart Span() {
        TLocationPart part;
        if (const std::size_t colon = RecordPrefix(); colon != std::string::npos) {
            part.Record.assign(text_.substr(at_, colon - at_));
            at_ = colon + 1;
        }
        part.BeforeStart = Take("<");
        // '>' before a single base: it lies after what is given.
        const bool afterAtStart = !part.BeforeStart && Take(">");
        bool uncertain = false;
        part.Start = RangeEnd(false, uncertain);
        if (Take("..")) {
            part.AfterEnd = Take(">");
            if (!part.AfterEnd && Take("<")) part.BeforeStart = true;
            part.End = RangeEnd(true, uncertain);
        } else if (uncertain) {
            Fail("an uncertain position read only as a range's end");
        } else if (at_ < text_.size() && text_[at_] == '.') {
            // `102.110`, one of the bases from 102 to 110: which one the record does not say,
            // so there are no letters to give.
            Fail("a single base somewhere between two positions has no known letters");
        } else if (Take("^")) {
            part.End = Position();
            part.Between = true;
        } else {
            part.End = part.Start;
            part.AfterEnd = afterAtStart;
        }
        return part;
    }

    // Where a part names its record: letters, digits, '_' and '.' up to a ':'.
    std::size_t RecordPrefix() const {
        std::size_t at = at_;
        while (at < text_.size() &&
               (IsDigit(text_[at]) || (text_[at] >= 'A' && text_[at] <= 'Z') ||
                (text_[at] >= 'a' && text_[at] <= 'z') || text_[at] == '_' || text_[at] == '.')) {
            ++at;
        }
        return at < text_.size() && text_[at] == ':' && at > at_ ? at : std::string::npos;
    }

    // A range's end: a position, or an uncertain one as the range reads it widest: of
    // `(102.110)` or `one-of(102,106,110)` its start takes the lowest, its end the highest.
    std::uint64_t RangeEnd(bool end, bool& uncertain) {
        if (Take("(")) {
            uncertain = true;
            const std::uint64_t low = Position();
            Expect('.');
            const std::uint64_t high = Position();
            Expect(')');
            if (low > high) Fail("an uncertain position from its higher to its lower bound");
            return end ? high : low;
        }
        if (Take("one-of(")) {
            uncertain = true;
            std::uint64_t low = Position();
            std::uint64_t high = low;
            while (Take(",")) {
                const std::uint64_t choice = Position();
                low = std::min(low, choice);
                high = std::max(high, choice);
            }
            Expect(')');
            return end ? high : low;
        }
        return Position();
    }

    std::uint64_t Position() {
        if (at_ >= text_.size() || !IsDigit(text_[at_])) {
            Fail(at_ >= text_.size() ? "the location ends where a position is due"
                                     : "a position expected");
        }
        std::uint64_t value = 0;
        while (at_ < text_.size() && IsDigit(text_[at_])) {
            value = value * 10 + static_cast<unsigned>(text_[at_] - '0');
            if (value > kLargestPosition) Fail("a position too large");
            ++at_;
        }
        if (value == 0) Fail("position 0");
        return value;
    }

    std::string_view text_;
    std::string copy_;  // the text without its spaces, where it has some
    std::size_t at_ = 0;
};

}  // namespace

bool TLocation::Remote() const noexcept {
    return std::any_of(Parts.begin(), Parts.end(),
                       [](const TLocationPart& part) { return !part.Record.empty(); });
}

bool TLocation::Partial5() const noexcept {
    if (Parts.empty()) return false;
    const TLocationPart& first = Parts.front();
    return first.Reverse ? first.AfterEnd : first.BeforeStart;
}

bool TLocation::Partial3() const noexcept {
    if (Parts.empty()) return false;
    const TLocationPart& last = Parts.back();
    return last.Reverse ? last.BeforeStart : last.AfterEnd;
}

TLocation ParseLocation(std::string_view text) {
    TLocation location;
    ParseLocation(text, location);
    return location;
}

void ParseLocation(std::string_view text, TLocation& location) {
    TLocationParser(text).Parse(location);
}

void CheckLocation(const TLocation& location, std::uint64_t length, bool circular) {
    for (const TLocationPart& part : location.Parts) {
        if (!part.Record.empty()) continue;
        // Made only for a message: most locations are checked by the thousand.
        const auto range = [&part] {
            return std::to_string(part.Start) + (part.Between ? "^" : "..") +
                   std::to_string(part.End);
        };
        if (part.Start > length || part.End > length) {
            throw ELocationError(range() + " lies past the record's end (" +
                                 std::to_string(length) + " bases)");
        }
        if (part.Between) {
            if (part.End != part.Start + 1 &&
                !(circular && part.Start == length && part.End == 1)) {
                throw ELocationError(range() + " names no two neighbouring bases");
            }
        } else if (part.Start > part.End && !circular) {
            throw ELocationError(range() + " runs over the origin of a linear record");
        }
    }
}
