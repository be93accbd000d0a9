// The set of chosen identifiers and its look-ups.
#include "ChosenIds.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>

#include <fcntl.h>

#include "Errors.h"
#include "Interruption.h"
#include "Translation.h"
#include "io/FileHandle.h"

namespace {

// The byte after an identifier: whether a record had it.
constexpr char kNotFound = '\n';
constexpr char kFound = '\r';

// Lines of an IDs file are read this many bytes at a time, and made identifiers while the block
// is still in the cache.
constexpr std::size_t kReadBlock = std::size_t{128} << 10;

// `count` bytes (at most 8) as a word, the first in its lowest byte.
std::uint64_t WordAt(const char* bytes, std::size_t count) noexcept {
    std::uint64_t word = 0;
    if (std::endian::native == std::endian::little && count == 8) {
        std::memcpy(&word, bytes, 8);
        return word;
    }
    for (std::size_t index = 0; index < count; ++index) {
        word |= std::uint64_t{static_cast<unsigned char>(bytes[index])} << (8 * index);
    }
    return word;
}

constexpr std::uint64_t kOnes = 0x0101010101010101U;

// The high bit of each byte of `word` that is 0, and no other bit.
std::uint64_t ZeroBytesIn(std::uint64_t word) noexcept {
    constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FU;
    // A byte's high bit stays clear only where the byte is 0; no carry crosses bytes.
    return ~(((word & kLows) + kLows) | word | kLows);
}

// `hash` stirred so that each of its bits turns on all of them (MurmurHash3's last step).
std::uint64_t Mixed(std::uint64_t hash) noexcept {
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDU;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53U;
    return hash ^ (hash >> 33);
}

// A hash of every byte of `id`, from words of it: an identifier of up to 16 bytes takes two
// loads and a few multiplications, where std::hash's is a call into the library that takes the
// bytes after the last whole word one at a time.
std::uint64_t HashOf(std::string_view id) noexcept {
    const char* bytes = id.data();
    const std::size_t size = id.size();
    std::uint64_t hash = 0x9E3779B97F4A7C15U ^ size;
    std::uint64_t last = 0;
    if (size >= 8) {
        // The words before the last; the last ends with the identifier and may overlap them.
        for (std::size_t place = 0; place + 8 < size; place += 8) {
            hash = (hash ^ WordAt(bytes + place, 8)) * 0x9FB21C651E98DF25U;
            hash ^= hash >> 29;
        }
        last = WordAt(bytes + size - 8, 8);
    } else if (size >= 4) {
        last = WordAt(bytes, 4) | (WordAt(bytes + size - 4, 4) << 32);
    } else {
        last = WordAt(bytes, size);
    }
    return Mixed(hash ^ std::rotl(last * 0xC2B2AE3D27D4EB4FU, 31) ^ last);
}

// The tag of a slot, from the hash's low byte; never 0, which marks an empty slot.
std::uint8_t TagOf(std::uint64_t hash) noexcept {
    return static_cast<std::uint8_t>(hash | (((hash & 0xFF) == 0) ? 1 : 0));
}

// The end bytes of the text of identifiers, one after the other, found eight bytes at a time:
// each word is tested for either end byte at once, and its ends are taken from the test's bits.
class TEndBytes {
  public:
    explicit TEndBytes(std::string_view text) noexcept : text_(text) {}

    // The place of the next end byte; the text's size after the last.
    std::size_t Next() noexcept {
        while (ends_ == 0) {
            if (next_ >= text_.size()) return text_.size();
            word_ = next_;
            next_ += 8;
            ends_ = EndsIn(
                WordAt(text_.data() + word_, std::min<std::size_t>(8, text_.size() - word_)));
        }
        const std::size_t place = word_ + static_cast<std::size_t>(std::countr_zero(ends_)) / 8;
        ends_ &= ends_ - 1;
        return place;
    }

  private:
    // The high bit of each byte of `word` that is an end byte, and no other bit.
    static std::uint64_t EndsIn(std::uint64_t word) noexcept {
        return ZeroBytesIn(word ^ (kOnes * static_cast<unsigned char>(kNotFound))) |
               ZeroBytesIn(word ^ (kOnes * static_cast<unsigned char>(kFound)));
    }

    std::string_view text_;
    std::size_t next_ = 0;    // the place of the next word to be tested
    std::size_t word_ = 0;    // the place of the word tested last
    std::uint64_t ends_ = 0;  // its end bytes not yet taken
};

// The identifiers of `text`, each given to `take` with its place, its length and its hash,
// which `ask` is given a few identifiers earlier, so that it can ask for its slot from memory
// before it is needed, instead of one miss of the cache after another. `take` may move the
// identifiers it has been given.
template <class TAsk, class TTake>
void ForEachAhead(std::string_view text, TAsk ask, TTake take) {
    struct TPending {
        std::size_t Place;
        std::size_t Length;
        std::uint64_t Hash;
    };
    constexpr std::size_t kAhead = 8;  // a power of two
    std::array<TPending, kAhead> ahead;
    TEndBytes ends(text);
    std::size_t next = 0;   // the next identifier to be asked for
    std::size_t asked = 0;  // how many have been
    const auto askFor = [&](TPending& id) {
        const std::size_t end = ends.Next();
        id = {next, end - next, HashOf(text.substr(next, end - next))};
        ask(id.Hash);
        next = end + 1;
        ++asked;
    };
    while (asked < kAhead && next < text.size()) askFor(ahead[asked]);
    for (std::size_t turn = 0; turn < asked; ++turn) {
        TPending& waiting = ahead[turn % kAhead];
        const TPending id = waiting;
        if (next < text.size()) askFor(waiting);
        take(id.Place, id.Length, id.Hash);
    }
}

// Whether `byte` is one of the blanks around an identifier on its line.
bool IsBlank(char byte) { return byte == ' ' || byte == '\t' || byte == '\r'; }

}  // namespace

inline std::size_t TChosenIds::HomeOf(std::uint64_t hash) const noexcept {
    // The hash's high half, scaled to a table of any size; its low byte is the tag, so that
    // the two do not go together.
    return static_cast<std::size_t>(((hash >> 32) * tags_.size()) >> 32);
}

inline bool TChosenIds::Holds(std::size_t slot, std::string_view id) const noexcept {
    // The identifier, then its end byte: the text always holds one after the bytes compared.
    const char* const stored = text_.data() + places_[slot];
    return std::memcmp(stored, id.data(), id.size()) == 0 &&
           (stored[id.size()] == kNotFound || stored[id.size()] == kFound);
}

inline std::size_t TChosenIds::SlotOf(std::string_view id, std::uint64_t hash) const noexcept {
    const std::size_t size = tags_.size();
    const std::uint8_t tag = TagOf(hash);
    std::size_t slot = HomeOf(hash);
    // Eight tags at a time, as long as they lie before the table's end: the slots that have the
    // tag, up to the first empty one, are looked at, and nothing is tried one slot after another
    // (a branch at each slot, which the processor cannot foresee).
    for (; slot + 8 <= size; slot += 8) {
        const std::uint64_t tags = WordAt(reinterpret_cast<const char*>(tags_.data()) + slot, 8);
        const std::uint64_t empty = ZeroBytesIn(tags);
        // Every bit up to the first empty slot's; all of them when there is none.
        const std::uint64_t before = empty ^ (empty - 1);
        for (std::uint64_t same = ZeroBytesIn(tags ^ (kOnes * tag)) & before; same != 0;
             same &= same - 1) {
            const std::size_t held = slot + static_cast<std::size_t>(std::countr_zero(same)) / 8;
            if (Holds(held, id)) return held;
        }
        if (empty != 0) return slot + static_cast<std::size_t>(std::countr_zero(empty)) / 8;
    }
    // The last few, and on from the table's first slot.
    for (;; slot = slot + 1 == size ? 0 : slot + 1) {
        const std::uint8_t held = tags_[slot];
        if (held == 0) return slot;
        if (held == tag && Holds(slot, id)) return slot;
    }
}

void TChosenIds::Index() {
    // At most three quarters full; a table of any size, so that a million identifiers take no
    // more than a third as much room again. The tags keep the longer runs of full slots cheap:
    // a look-up that misses reads eight of them at once, most often all it needs.
    const std::size_t size = added_ + added_ / 3 + 1;
    tags_.assign(size, 0);
    places_.assign(size, 0);
    std::size_t kept = 0;  // where the next identifier kept goes: the text shrinks in place
    std::size_t count = 0;
    const auto ask = [&](std::uint64_t hash) {
        const std::size_t home = HomeOf(hash);
        __builtin_prefetch(tags_.data() + home, 1);
        __builtin_prefetch(places_.data() + home, 1);
    };
    ForEachAhead(text_, ask, [&](std::size_t place, std::size_t length, std::uint64_t hash) {
        const std::size_t slot = SlotOf(std::string_view(text_.data() + place, length), hash);
        if (tags_[slot] != 0) return;
        // Moving an identifier down overwrites nothing past its own bytes, so none of those
        // asked for after it, and none whose end bytes are still to be found.
        if (kept != place) std::memmove(text_.data() + kept, text_.data() + place, length + 1);
        tags_[slot] = TagOf(hash);
        places_[slot] = static_cast<std::uint32_t>(kept);
        kept += length + 1;
        ++count;
    });
    text_.resize(kept);
    added_ = count;
    indexed_ = true;
}

void TChosenIds::Add(std::string_view id) {
    if (id.empty()) return;
    // The places are kept in 32 bits, which is what makes the table small.
    if (text_.size() + id.size() + 1 >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("more than 4 GiB of identifiers");
    }
    // One added after a look-up: the table is made anew at the next.
    indexed_ = false;
    text_ += id;
    text_ += kNotFound;
    ++added_;
}

std::size_t TChosenIds::TakeLine(std::size_t first, std::size_t end, std::size_t kept,
                                 std::size_t& named) {
    char* const text = text_.data();
    while (first < end && IsBlank(text[first])) ++first;
    while (end > first && IsBlank(text[end - 1])) --end;
    if (first == end || text[first] == '#') return kept;
    // The identifier moves down over the lines and blanks left out before it; its end byte
    // falls where its line end or a blank was.
    const std::size_t length = end - first;
    if (kept != first) std::memmove(text + kept, text + first, length);
    text[kept + length] = kNotFound;
    ++added_;
    ++named;
    return kept + length + 1;
}

std::size_t TChosenIds::AddLinesRead(
    const std::function<std::size_t(char* into, std::size_t room)>& read) {
    std::size_t named = 0;
    std::size_t kept = text_.size();  // the text's end: the line begun last starts here
    for (bool ended = false; !ended;) {
        const std::size_t begun = text_.size();
        // Into the room made by Reserve, so that a file of known size is read without a copy;
        // past it the text grows as a string does.
        const std::size_t room =
            std::min(text_.capacity() > begun ? text_.capacity() - begun : kReadBlock, kReadBlock);
        text_.resize(begun + room);
        const std::size_t count = read(text_.data() + begun, room);
        text_.resize(begun + count);
        if (count == 0) {
            // A last line without its line end.
            if (begun == kept) break;
            text_ += '\n';
            ended = true;
        }
        std::size_t line = kept;
        for (std::size_t end = begun;
             (end = std::string_view(text_).find('\n', end)) != std::string_view::npos;) {
            kept = TakeLine(line, end, kept, named);
            line = ++end;
        }
        // The line begun and not yet ended follows the text.
        const std::size_t rest = text_.size() - line;
        if (kept != line) std::memmove(text_.data() + kept, text_.data() + line, rest);
        text_.resize(kept + rest);
        // The places are kept in 32 bits, which is what makes the table small.
        if (text_.size() >= std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("more than 4 GiB of identifiers");
        }
    }
    if (named > 0) indexed_ = false;
    return named;
}

std::size_t TChosenIds::AddLines(std::istream& lines) {
    return AddLinesRead([&](char* into, std::size_t room) {
        lines.read(into, static_cast<std::streamsize>(room));
        return static_cast<std::size_t>(lines.gcount());
    });
}

bool TChosenIds::Find(std::string_view id) {
    if (id.empty() || text_.empty()) return false;
    if (!indexed_) Index();
    const std::size_t slot = SlotOf(id, HashOf(id));
    if (tags_[slot] == 0) return false;
    text_[places_[slot] + id.size()] = kFound;
    return true;
}

bool TChosenIds::Chooses(const TRecordInfo& record) {
    // Each name is looked up, so that each counts as found.
    bool chosen = Find(record.Id);
    if (record.Accession != record.Id) chosen = Find(record.Accession) || chosen;
    if (record.EntryName != record.Id && record.EntryName != record.Accession) {
        chosen = Find(record.EntryName) || chosen;
    }
    return chosen;
}

void TChosenIds::ForEachMissingFrom(std::size_t first, std::size_t end,
                                    const std::function<void(std::string_view id)>& take) const {
    if (first >= end) return;
    TEndBytes ends(std::string_view(text_).substr(first));
    for (std::size_t place = first; place < end;) {
        const std::size_t last = first + ends.Next();
        if (text_[last] == kNotFound) take(std::string_view(text_.data() + place, last - place));
        place = last + 1;
    }
}

void TChosenIds::ForEachMissing(const std::function<void(std::string_view id)>& take) {
    if (!indexed_) Index();
    ForEachMissingFrom(0, text_.size(), take);
}

std::size_t TChosenIds::MissingParts(std::size_t bytes) {
    if (!indexed_) Index();
    return (text_.size() + bytes - 1) / bytes;
}

void TChosenIds::ForEachMissingIn(std::size_t part, std::size_t bytes,
                                  const std::function<void(std::string_view id)>& take) const {
    const std::size_t begin = std::min(part * bytes, text_.size());
    const std::size_t end = std::min(begin + bytes, text_.size());
    // The part's first identifier is the one after the first end byte from the byte before the
    // part on: an identifier that begins before the part and ends inside it is the part before's.
    std::size_t first = begin;
    if (begin > 0) first = begin + TEndBytes(std::string_view(text_).substr(begin - 1)).Next();
    ForEachMissingFrom(first, end, take);
}

namespace {

// Reads the IDs file `name` (or the descriptor `input` for "-") into `chosen` line by line, in
// blocks through TFileHandle, so that a stop request ends a wait for a pipe; returns how many
// lines named an identifier.
std::size_t ReadIdsFile(const std::string& name, int input, TChosenIds& chosen) {
    const bool standardInput = name == kStandardStream;
    // Standard input stays open for others: it is read through a descriptor of its own.
    const TFileHandle file(standardInput ? ::fcntl(input, F_DUPFD_CLOEXEC, 0)
                                         : ::open(name.c_str(), O_RDONLY | O_CLOEXEC),
                           frSource);
    if (!file.IsOpen()) {
        const int error = errno;
        // Opening a named pipe waits for its writer; a stop request ends the wait.
        if (error == EINTR) CheckInterruption();
        throw EUsageError(Format(_("--ids: %s: %s"), {name, std::strerror(error)}));
    }
    try {
        return chosen.AddLinesRead(
            [&](char* into, std::size_t room) { return file.ReadSome(into, room); });
    } catch (const EInOutError& error) {
        throw EUsageError(Format(_("--ids: %s: %s"), {name, std::strerror(error.ErrorNumber())}));
    }
}

}  // namespace

TChosenIds ChosenIdsOf(const TBatchRequest& request) {
    TChosenIds chosen;
    for (const std::string& id : request.Ids) chosen.Add(id);
    std::error_code ignored;
    std::uintmax_t bytes = 0;
    for (const std::string& name : request.IdFiles) {
        if (name == kStandardStream) continue;
        const std::uintmax_t size = std::filesystem::file_size(name, ignored);
        if (size != static_cast<std::uintmax_t>(-1)) bytes += size;
    }
    for (const std::string& id : request.Ids) bytes += id.size() + 1;
    chosen.Reserve(static_cast<std::size_t>(bytes));
    for (const std::string& name : request.IdFiles) {
        // A file that names nothing would choose every record, or none: a mistake either way.
        if (ReadIdsFile(name, request.InputDescriptor, chosen) == 0) {
            throw EUsageError(Format(_("--ids %s names no ID"), {name}));
        }
    }
    return chosen;
}
