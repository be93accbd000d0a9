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

std::size_t HashOf(std::string_view id) { return std::hash<std::string_view>{}(id); }

// The tag of a slot, from the hash's low byte; never 0, which marks an empty slot.
std::uint8_t TagOf(std::size_t hash) {
    return static_cast<std::uint8_t>(hash | (((hash & 0xFF) == 0) ? 1 : 0));
}

// Where an identifier of the text ends, at its end byte: eight bytes at a time, each word
// tested for either end byte at once (find_first_of would look each byte up in the list of
// the two).
std::size_t EndOf(const std::string& text, std::size_t place) {
    constexpr std::uint64_t kOnes = 0x0101010101010101U;
    constexpr std::uint64_t kHighs = 0x8080808080808080U;
    if constexpr (std::endian::native == std::endian::little) {
        for (; place + 8 <= text.size(); place += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + place, 8);
            const std::uint64_t notFound = word ^ (kOnes * static_cast<unsigned char>(kNotFound));
            const std::uint64_t found = word ^ (kOnes * static_cast<unsigned char>(kFound));
            // A byte of 0 in either: its high bit is the lowest one set (those above it may be
            // set wrongly, which does not matter).
            const std::uint64_t ends =
                ((notFound - kOnes) & ~notFound & kHighs) | ((found - kOnes) & ~found & kHighs);
            if (ends != 0) return place + static_cast<std::size_t>(std::countr_zero(ends)) / 8;
        }
    }
    const auto end = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(place), text.end(),
                                  [](char byte) { return byte == kNotFound || byte == kFound; });
    return static_cast<std::size_t>(end - text.begin());
}

// Whether `byte` is one of the blanks around an identifier on its line.
bool IsBlank(char byte) { return byte == ' ' || byte == '\t' || byte == '\r'; }

}  // namespace

std::size_t TChosenIds::HomeOf(std::size_t hash) const noexcept {
    // The hash's high half, scaled to a table of any size; its low byte is the tag, so that
    // the two do not go together.
    return static_cast<std::size_t>(((hash >> 32) * tags_.size()) >> 32);
}

std::size_t TChosenIds::SlotOf(std::string_view id, std::size_t hash) const noexcept {
    const std::size_t size = tags_.size();
    const std::uint8_t tag = TagOf(hash);
    for (std::size_t slot = HomeOf(hash);; slot = slot + 1 == size ? 0 : slot + 1) {
        const std::uint8_t held = tags_[slot];
        if (held == 0) return slot;
        if (held != tag) continue;
        const std::uint32_t place = places_[slot];
        // The identifier, then its end byte: the text always holds one after the bytes compared.
        if (text_.compare(place, id.size(), id) == 0 &&
            (text_[place + id.size()] == kNotFound || text_[place + id.size()] == kFound)) {
            return slot;
        }
    }
}

void TChosenIds::Index() {
    // At most three quarters full; a table of any size, so that a million identifiers take no
    // more than a third as much room again. The tags keep the longer runs of full slots cheap:
    // a look-up that misses reads a few bytes of tags in a row.
    const std::size_t size = added_ + added_ / 3 + 1;
    tags_.assign(size, 0);
    places_.assign(size, 0);
    // Each identifier's slot is asked for from memory a few identifiers ahead of its turn,
    // instead of one miss of the cache after another.
    struct TPending {
        std::size_t Place = 0;
        std::size_t End = 0;
        std::size_t Hash = 0;
    };
    constexpr std::size_t kAhead = 16;
    std::array<TPending, kAhead> ahead{};
    std::size_t next = 0;  // the next identifier of the text to be asked for
    const auto askFor = [&](TPending& id) {
        id.Place = next;
        id.End = EndOf(text_, next);
        id.Hash = HashOf(std::string_view(text_.data() + id.Place, id.End - id.Place));
        __builtin_prefetch(&tags_[HomeOf(id.Hash)]);
        __builtin_prefetch(&places_[HomeOf(id.Hash)], 1);
        next = id.End + 1;
    };
    std::size_t waiting = 0;
    for (; waiting < kAhead && next < text_.size(); ++waiting) askFor(ahead[waiting]);
    std::size_t kept = 0;  // where the next identifier kept goes: the text shrinks in place
    for (std::size_t turn = 0; waiting > 0; turn = (turn + 1) % kAhead, --waiting) {
        const TPending id = ahead[turn];
        if (next < text_.size()) {
            askFor(ahead[turn]);
            ++waiting;
        }
        const std::size_t slot =
            SlotOf(std::string_view(text_.data() + id.Place, id.End - id.Place), id.Hash);
        if (tags_[slot] != 0) continue;
        // Moving an identifier down overwrites nothing past its own bytes, so none of those
        // asked for after it.
        const std::size_t length = id.End + 1 - id.Place;
        if (kept != id.Place) std::memmove(text_.data() + kept, text_.data() + id.Place, length);
        tags_[slot] = TagOf(id.Hash);
        places_[slot] = static_cast<std::uint32_t>(kept);
        kept += length;
    }
    text_.resize(kept);
    added_ = 0;
    for (const std::uint8_t tag : tags_) added_ += tag != 0 ? 1 : 0;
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

bool TChosenIds::AddLine(std::string_view line) {
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line.empty()) return false;
    const std::string_view id = line;
    if (id.starts_with('#')) return false;
    Add(id);
    return true;
}

std::size_t TChosenIds::AddLines(std::istream& lines) {
    std::size_t named = 0;
    for (std::string line; std::getline(lines, line);) {
        if (AddLine(line)) ++named;
    }
    return named;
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

void TChosenIds::ForEachMissing(const std::function<void(std::string_view id)>& take) {
    if (!indexed_) Index();
    for (std::size_t place = 0; place < text_.size();) {
        const std::size_t end = EndOf(text_, place);
        if (text_[end] == kNotFound) take(std::string_view(text_).substr(place, end - place));
        place = end + 1;
    }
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
    std::size_t named = 0;
    const auto take = [&](std::string_view line) {
        if (chosen.AddLine(line)) ++named;
    };
    std::string pending;  // a line begun in one block and ended in a later one
    std::vector<char> block(std::size_t{64} << 10);
    try {
        for (;;) {
            const std::size_t count = file.ReadSome(block.data(), block.size());
            std::string_view rest(block.data(), count);
            if (count == 0) {
                if (!pending.empty()) take(pending);
                return named;
            }
            for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;) {
                if (pending.empty()) {
                    take(rest.substr(0, end));
                } else {
                    pending.append(rest.substr(0, end));
                    take(pending);
                    pending.clear();
                }
                rest.remove_prefix(end + 1);
            }
            pending.append(rest);
        }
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
