// Buffered writer of the protein chain file, and of the chains in a FASTA file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "io/Deflater.h"
#include "io/FileHandle.h"
#include "io/WriteBehind.h"

// Gives back `Length` bytes of pages mapped for memory of their own.
struct TMappedPages {
    std::size_t Length = 0;
    void operator()(char* bytes) const noexcept;
};

// Memory that a chain writer commits into in place of its buffer, grown as needed. Bytes past
// those committed are left as they were, so that memory given again is written over as it is,
// on pages already there. It is pages mapped for it alone: a page is taken only where a byte is
// written, and where the system can move pages, growing moves those kept instead of copying
// them, so that the letters of a record never stand in memory twice.
struct TChainMemory {
    std::unique_ptr<char, TMappedPages> Bytes;
    std::size_t Capacity = 0;
    // The bytes committed into it, counted when the writer leaves it.
    std::size_t Size = 0;
    // Makes room for at least `size` bytes, keeping the first `kept`. Throws std::bad_alloc.
    void Grow(std::size_t size, std::size_t kept);
    std::string_view Committed() const noexcept { return {Bytes.get(), Size}; }
};

// The line steps write straight into the buffer: Reserve hands out room, Commit takes what was
// written, so no line is copied on its way to the file. The buffer is allocated once, before the
// target exists, and never grows: a run that runs out of memory fails before it has changed the
// target.
class TChainWriter {
  public:
    // Writes out about `blockSize` bytes at a time. `largestRoom` is the largest room that
    // Reserve is asked for, with the LF bytes that breaking it into lines adds.
    TChainWriter(std::size_t blockSize, std::size_t largestRoom);

    // Writes to `target` from now on; what was committed for another target must have been
    // flushed.
    void Attach(const TFileHandle& target) noexcept;
    // Commits into `memory` itself from now on, instead of into the buffer, from its start: a
    // record's letters kept for what is made of them. Nothing is written out or copied, and
    // Position() counts the bytes committed into it. What was committed for the file is written
    // out first, after every block handed to the writing thread, so that none of it is lost or
    // taken into the memory; this throws as Flush does, and the writer is then as it was. From
    // other memory it goes straight on.
    void CollectInto(TChainMemory& memory);
    // Leaves the memory collected into, its Size the bytes committed: the writer goes back to
    // its buffer and to the file attached next, where Position() stands as before.
    void EndCollecting() noexcept;
    // Writes out through `deflater` from now on, on the caller's thread; nullptr writes the
    // bytes as they are.
    void Compress(TDeflater* deflater) noexcept { deflater_ = deflater; }
    // How many bytes have been committed since the target was attached, written out or not.
    std::size_t Position() const noexcept { return flushed_ + used_; }
    // How many of them have been written out, or handed to the writing thread.
    std::size_t Flushed() const noexcept { return flushed_; }
    // Waits until the writing thread has written every block handed to it, so that Flushed()
    // bytes are in the file. Throws its failure, as Flush does.
    void AwaitWritten();
    // Forgets what was committed from `position` on (at least Flushed(): only what is still
    // buffered can be forgotten).
    void DropFrom(std::size_t position) noexcept { used_ = position - flushed_; }

    // The room `size` bytes take once broken into lines of `width` bytes (0: not broken): an LF
    // more for every line they begin.
    static constexpr std::size_t BrokenSize(std::size_t size, std::size_t width) noexcept {
        return width == 0 ? size : size + size / width + 1;
    }

    // Breaks what is committed from now on into lines of `width` bytes, each ending in LF, when
    // `width` is not 0; 0 stops breaking. The count of bytes on the current line starts at 0.
    void BreakLines(std::size_t width) noexcept;
    // Drops what is committed from now on, when `discard` is set: the bytes of a record that is
    // read but not written.
    void Discard(bool discard) noexcept { discard_ = discard; }
    bool Discarding() const noexcept { return discard_; }
    // Writes the letters a to z committed from now on in upper case, when `raise` is set.
    void RaiseCase(bool raise) noexcept { raise_ = raise; }
    // Notes from now on whether a committed byte is one of `bytes` (none: notes nothing); the note
    // starts clear.
    void WatchFor(std::string_view bytes) noexcept {
        watched_ = bytes;
        seen_ = false;
    }
    // Whether a byte watched for has been committed since WatchFor.
    bool Seen() const noexcept { return seen_; }
    // Whether bytes have been committed since breaking began that no LF has ended yet.
    bool InLine() const noexcept { return column_ > 0; }

    // Leaves the writing of full blocks to regular files to a thread of its own from now on,
    // `blocks` buffers in all, while the caller fills the next one; other files are written
    // as before. Throws std::bad_alloc or std::system_error when the thread or its buffers
    // cannot be had; the writer then goes on as before.
    void WriteBehind(std::size_t blocks);
    // State of the caller's that belongs with the bytes committed so far, at most
    // TWriteBehind::kTrackedSize bytes of a trivially copyable object: it is put back as it was
    // when the block that failed was handed over, with the rest of the writer's state, when
    // that thread fails to write one.
    template <typename TState>
    void Track(TState& state) noexcept {
        static_assert(std::is_trivially_copyable_v<TState> &&
                      sizeof(TState) <= TWriteBehind::kTrackedSize);
        tracked_ = &state;
        trackedSize_ = sizeof(TState);
    }
    // Waits until that thread has written every block handed to it. When one failed, the
    // writer is put back as it stood when that block was handed over, as if its flush had just
    // failed on the caller's thread (what was committed after it is dropped, the bytes of it
    // still unwritten are in the buffer), writes on the caller's thread from then on, and
    // returns the failure; else returns nothing.
    std::exception_ptr Settle() noexcept;

    // Returns room for `size` bytes, writing out the buffer first when it is too full.
    char* Reserve(std::size_t size);
    // Takes the bytes written into the room up to `end`.
    void Commit(char* end) noexcept;
    // Reserves and commits `bytes`, in parts when they do not fit at once.
    void Append(std::string_view bytes);
    // Writes out everything buffered, after every block handed to the writing thread. Throws
    // EInOutError when a write fails.
    void Flush();

  private:
    // Writes out the buffer, or hands it to the writing thread.
    void Pass();

    const TFileHandle* target_ = nullptr;
    int targetDescriptor_ = -1;  // of the target when it was looked at
    TDeflater* deflater_ = nullptr;
    TChainMemory* collect_ = nullptr;
    std::size_t collectedFrom_ = 0;  // bytes written out to the file before collecting
    std::size_t blockSize_;
    std::size_t capacity_;
    std::unique_ptr<char[]> ownBuffer_;
    char* buffer_;  // the own buffer, or the writing thread's that is being filled
    std::unique_ptr<TWriteBehind> behind_;
    bool writesBehind_ = false;  // the target's full blocks go to the writing thread
    void* tracked_ = nullptr;
    std::size_t trackedSize_ = 0;
    std::size_t used_ = 0;
    std::size_t flushed_ = 0;  // written out to the target since it was attached
    std::size_t width_ = 0;    // of the lines the committed bytes are broken into; 0: none
    std::size_t column_ = 0;   // bytes on the current line
    bool raise_ = false;       // letters are committed in upper case
    bool discard_ = false;     // what is committed is dropped
    std::string_view watched_;
    bool seen_ = false;
};
