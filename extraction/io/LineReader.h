// Buffered reader that splits a file into lines under the reading convention, delivering long
// lines piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "io/ReadAhead.h"
#include "io/SourceStream.h"
#include "vectors/ByteScan.h"

// A stretch of one line. Bytes point into the reader's buffer and stay valid until the next read.
struct TLinePiece {
    std::string_view Bytes;
    bool EndsLine = false;  // the line ends after these bytes
};

// Where lines end besides LF and CR LF.
enum TLineEnds {
    leLineFeed,           // every other CR is dropped: the window's reading rule
    leCarriageReturnToo,  // a lone CR ends a line too, as old Mac tools wrote them
};

// The one place that knows where lines end: at LF, or at CR LF, and every other CR is dropped or,
// where asked for, ends a line too, so no byte that the reader delivers is a CR. A line longer
// than the buffer arrives in several pieces, so memory does not grow with the length of a line. A
// last line without LF still ends, with an empty last piece.
class TLineReader {
  public:
    // Reads `source` in blocks of `blockSize` bytes.
    TLineReader(TSourceStream& source, std::size_t blockSize, TLineEnds lineEnds = leLineFeed);

    // Reads the first block, unless it has been read: the source then knows whether it is
    // compressed. Throws what the source's Read throws.
    void ReadFirstBlock();
    // Leaves the reading of the blocks after the current one to a thread of its own, `blocks`
    // of them ahead at most, which tells the source's progress report through this reader.
    // Throws std::bad_alloc or std::system_error when the thread or its blocks cannot be had;
    // the reader then goes on as before.
    void ReadAhead(std::size_t blocks);
    // Stops that thread; nothing is read from then on. Must come before the source is closed.
    void StopReadingAhead() noexcept;

    // Delivers the next piece, which holds no CR or LF; returns false at the end of the source,
    // and on every call after. Throws what the source's Read throws.
    bool Next(TLinePiece& piece);

    // Delivers, when the reader stands at the start of a line, the whole lines that the buffer
    // holds, each with its LF and none with a CR, in runs of lines that lie back to back. A CR LF
    // ends its run: the CR's place takes the LF that ends the line, so that no byte has to move,
    // and the LF it leaves behind is all that lies between this run and the next. From the first
    // CR inside a line on, the rest of the lines are squeezed together in one pass and form the
    // last run (with leCarriageReturnToo such a CR becomes the line's LF instead). kOverrun
    // readable bytes follow the last run. The runs stay valid until the next
    // call. Returns false, delivering nothing, when there is no whole line at hand: then Next
    // goes on. Throws EInOutError when a read fails.
    bool NextLines(std::span<const std::string_view>& runs);

    // Takes back the lines from `lineStart` on, the start of a line (or the end of a run) among
    // the runs that NextLines delivered last, so that Next and NextLines deliver them again: the
    // caller stopped at an end marker within them, and the lines after it are the next record's.
    void GiveBack(const char* lineStart) noexcept;

  private:
    bool Refill();
    // Moves past what was given back of exhausted runs; returns the end of the run it then
    // stands in, or nullptr when nothing given back is left.
    const char* SkipToGivenBack() noexcept;
    bool NextGivenBack(TLinePiece& piece);
    // Next's piece from the buffer when a lone CR ends a line too.
    void NextEndingAtEither(TLinePiece& piece);
    // NextLines' runs of the whole lines from the cursor up to `stop`, after a LF.
    template <TLineEnds kLineEnds>
    std::span<const std::string_view> SplitLines(char* stop);

    TSourceStream& source_;
    std::size_t blockSize_;
    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<TReadAhead> ahead_;            // the reading stage, once it has been started
    std::function<void(std::uint64_t)> progress_;  // the source's, while the stage reads
    char* cursor_;
    char* end_;
    std::unique_ptr<std::string_view[]> runs_;  // what NextLines delivered last
    std::size_t runCount_ = 0;
    // What was given back: from givenBack_ in run givenBackRun_ on; nothing when the run is
    // runCount_.
    std::size_t givenBackRun_ = 0;
    const char* givenBack_ = nullptr;
    bool inLine_ = false;  // the last piece delivered did not end its line
    bool atEnd_ = false;
    bool carriageReturnEnds_;
    // The last line ended at a CR that was the buffer's last byte: an LF after it belongs to it.
    bool afterCarriageReturn_ = false;
};
