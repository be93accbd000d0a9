// The identifiers of --id and --ids: which records a batch writes, and which it never found.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "BatchRequest.h"
#include "LargePages.h"
#include "run/RecordSinks.h"

// A set of identifiers in little more room than their own bytes: they are kept one after the
// other in one text, each ended by a byte that also tells whether a record had it, and found
// through a table of their places (open addressing, at most three quarters full), made once the
// first look-up comes, when their number is known. Each slot keeps a tag of its identifier's
// hash beside its place, so that a look-up compares text only where the tags agree: a name that
// is not in the set touches the tags of a few neighbouring slots and nothing else. A record
// costs one look-up for each of its names. The lines of an IDs file are read straight into the
// text and become its identifiers where they are.
class TChosenIds {
  public:
    // Adds `id`; one already there, and an empty one, are ignored.
    void Add(std::string_view id);
    // Adds every line of `lines` as an identifier, without the spaces, tabs and CR around it;
    // blank lines and lines beginning with '#' are ignored. Returns how many lines named one.
    std::size_t AddLines(std::istream& lines);
    // The same for the lines `read` gives: each call fills at most `room` bytes at `into` and
    // returns how many, 0 at the end. The bytes are read straight into the text of the set,
    // where each line becomes its identifier in place.
    std::size_t AddLinesRead(const std::function<std::size_t(char* into, std::size_t room)>& read);

    bool Empty() const noexcept { return text_.empty(); }

    // Whether `record`'s ACCESSION.VERSION, accession or entry name is in the set; each that
    // is counts as found.
    bool Chooses(const TRecordInfo& record);
    // Whether `name` (a feature's /protein_id or /locus_tag) is in the set; if so, it counts as
    // found.
    bool ChoosesName(std::string_view name) { return Find(name); }

    // Calls `take` with each identifier that no record had, in the order they were added.
    void ForEachMissing(const std::function<void(std::string_view id)>& take);
    // The same in parts that may be walked apart, side by side: the set is cut into parts of
    // `bytes` bytes of its text, and returned is how many; ForEachMissingIn(part, bytes, take)
    // then calls `take` with the identifiers no record had that begin in part `part`, in their
    // order, so that the parts one after the other give those of ForEachMissing. Parts may be
    // walked on several threads at once; no look-up may come meanwhile.
    std::size_t MissingParts(std::size_t bytes);
    void ForEachMissingIn(std::size_t part, std::size_t bytes,
                          const std::function<void(std::string_view id)>& take) const;
    // How many identifiers the set holds, some perhaps twice before the first look-up.
    std::size_t Count() const noexcept { return added_; }
    // The bytes of their text, each identifier's end byte included.
    std::size_t TextSize() const noexcept { return text_.size(); }
    // Makes room for lines of `bytes` bytes in all, so that reading a file of them does not
    // copy the text over as it grows.
    void Reserve(std::size_t bytes) { text_.reserve(bytes + 1); }

  private:
    // Takes the line at `first` up to the line end at `end`, which `kept` does not pass, as an
    // identifier to the text's end at `kept`; returns the end of the text taken then.
    std::size_t TakeLine(std::size_t first, std::size_t end, std::size_t kept, std::size_t& named);
    // Makes the table of the identifiers added so far, dropping those added twice from the text.
    void Index();
    // The first slot an identifier of hash `hash` may take.
    std::size_t HomeOf(std::uint64_t hash) const noexcept;
    // The slot of `id` (its hash `hash`): the one that holds it, or the empty one where it
    // would go.
    std::size_t SlotOf(std::string_view id, std::uint64_t hash) const noexcept;
    // Whether the slot `slot`, which is not empty, holds `id`.
    bool Holds(std::size_t slot, std::string_view id) const noexcept;
    bool Find(std::string_view id);
    // Calls `take` with each identifier no record had that begins at or after `first`, the
    // place of one, and before `end`.
    void ForEachMissingFrom(std::size_t first, std::size_t end,
                            const std::function<void(std::string_view id)>& take) const;

    // Every identifier, each followed by its end byte.
    std::basic_string<char, std::char_traits<char>, TLargePageAllocator<char>> text_;
    // 0: an empty slot; else a tag of its identifier's hash.
    std::vector<std::uint8_t, TLargePageAllocator<std::uint8_t>> tags_;
    // The slot's identifier's place in the text.
    std::vector<std::uint32_t, TLargePageAllocator<std::uint32_t>> places_;
    std::size_t added_ = 0;  // identifiers in the text, some perhaps twice
    bool indexed_ = false;   // the table holds every identifier of the text
};

// The identifiers `request` chooses: its --id values and the lines of its --ids files, read
// now, standard input ("-") from the request's input descriptor. Throws EUsageError when a file
// cannot be read or names no identifier, EInterrupted when the runs were asked to stop while it
// waited for one (a pipe), as a source's read does.
TChosenIds ChosenIdsOf(const TBatchRequest& request);
