// The set of chosen identifiers and its look-ups.
#include "ChosenIds.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "Translation.h"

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

void TChosenIds::AddLines(std::istream& lines) {
    std::string line;
    while (std::getline(lines, line)) {
        std::string_view id = line;
        const std::size_t first = id.find_first_not_of(" \t\r");
        if (first == std::string_view::npos) continue;
        id = id.substr(first, id.find_last_not_of(" \t\r") - first + 1);
        if (id.starts_with('#')) continue;
        Add(id);
    }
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
        const bool standardInput = name == kStandardStream;
        std::ifstream file;
        if (!standardInput) file.open(name);
        std::istream& lines = standardInput ? std::cin : file;
        if (!standardInput && !file.is_open()) {
            throw EUsageError(Format(_("--ids: %s: %s"), {name, std::strerror(errno)}));
        }
        chosen.AddLines(lines);
        if (lines.bad()) {
            throw EUsageError(Format(_("--ids: %s: %s"), {name, std::strerror(errno)}));
        }
    }
    return chosen;
}
