// The identifiers of --id and --ids: which records a batch writes, and which it never found.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "BatchRequest.h"
#include "run/RecordSinks.h"

// A set of identifiers in little more room than their own bytes: they are kept one after the
// other in one text, each ended by a byte that also tells whether a record had it, and found
// through a table of their places (open addressing, at most half full). A record costs one
// look-up for each of its names.
class TChosenIds {
  public:
    // Adds `id`; one already there, and an empty one, are ignored.
    void Add(std::string_view id);
    // Adds every line of `lines` as an identifier, without the spaces, tabs and CR around it;
    // blank lines and lines beginning with '#' are ignored. Returns how many lines named one.
    std::size_t AddLines(std::istream& lines);
    // The same for one line, without its line end; returns whether it named an identifier.
    bool AddLine(std::string_view line);

    bool Empty() const noexcept { return count_ == 0; }

    // Whether `record`'s ACCESSION.VERSION, accession or entry name is in the set; each that
    // is counts as found.
    bool Chooses(const TRecordInfo& record);
    // Whether `name` (a feature's /protein_id or /locus_tag) is in the set; if so, it counts as
    // found.
    bool ChoosesName(std::string_view name) { return Find(name); }

    // Calls `take` with each identifier that no record had, in the order they were added.
    void ForEachMissing(const std::function<void(std::string_view id)>& take) const;
    // Makes room for identifiers of `bytes` bytes in all, so that reading a file of them does
    // not copy the text over as it grows.
    void Reserve(std::size_t bytes) { text_.reserve(bytes); }

  private:
    // The slot of `id`: the one that holds it, or the empty one where it would go.
    std::size_t SlotOf(std::string_view id) const;
    std::string_view IdAt(std::uint32_t place) const;
    bool Find(std::string_view id);
    void Grow();

    std::string text_;                  // every identifier, each followed by its end byte
    std::vector<std::uint32_t> slots_;  // 0: empty; else the identifier's place + 1
    std::size_t count_ = 0;
};

// The identifiers `request` chooses: its --id values and the lines of its --ids files, read
// now, standard input ("-") from the request's input descriptor. Throws EUsageError when a file
// cannot be read or names no identifier, EInterrupted when the runs were asked to stop while it
// waited for one (a pipe), as a source's read does.
TChosenIds ChosenIdsOf(const TBatchRequest& request);
