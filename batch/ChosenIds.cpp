// The set of chosen identifiers and its look-ups.
#include "ChosenIds.h"

#include <cerrno>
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

}  // namespace

std::string_view TChosenIds::IdAt(std::uint32_t place) const {
    const std::string_view rest = std::string_view(text_).substr(place);
    return rest.substr(0, rest.find_first_of("\n\r"));
}

std::size_t TChosenIds::SlotOf(std::string_view id) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = HashOf(id) & mask;; slot = (slot + 1) & mask) {
        if (slots_[slot] == 0 || IdAt(slots_[slot] - 1) == id) return slot;
    }
}

void TChosenIds::Grow() {
    std::vector<std::uint32_t> old(slots_.empty() ? 16 : 2 * slots_.size(), 0);
    old.swap(slots_);
    for (const std::uint32_t entry : old) {
        if (entry != 0) slots_[SlotOf(IdAt(entry - 1))] = entry;
    }
}

void TChosenIds::Add(std::string_view id) {
    if (id.empty()) return;
    if (2 * (count_ + 1) > slots_.size()) Grow();
    const std::size_t slot = SlotOf(id);
    if (slots_[slot] != 0) return;
    // The places are kept in 32 bits, which is what makes the table small.
    if (text_.size() + id.size() + 1 >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("more than 4 GiB of identifiers");
    }
    slots_[slot] = static_cast<std::uint32_t>(text_.size()) + 1;
    text_ += id;
    text_ += kNotFound;
    ++count_;
}

bool TChosenIds::AddLine(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return false;
    const std::string_view id = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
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
    if (id.empty() || slots_.empty()) return false;
    const std::uint32_t entry = slots_[SlotOf(id)];
    if (entry == 0) return false;
    text_[entry - 1 + id.size()] = kFound;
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

void TChosenIds::ForEachMissing(const std::function<void(std::string_view id)>& take) const {
    for (std::size_t place = 0; place < text_.size();) {
        const std::size_t end = text_.find_first_of("\n\r", place);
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
