// TLineReader: the buffer, its refills, where each line ends and which CRs go.
#include "io/LineReader.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "vectors/CpuFeatures.h"
#include "vectors/PackBytes.h"

namespace {

// Runs handed out by one call of NextLines at most, so that the list of them stays small
// whatever the lines look like; the lines after them wait for the next call.
constexpr std::size_t kMaxRuns = 1024;

char* Find(char* from, char* stop, char byte) {
    auto* found =
        static_cast<char*>(std::memchr(from, byte, static_cast<std::size_t>(stop - from)));
    return found != nullptr ? found : stop;
}

// Removes every CR from [begin, end) in place; returns the new end. Nothing moves when there is
// no CR.
char* SqueezeCarriageReturns(char* begin, char* end) {
    char* first = Find(begin, end, '\r');
    if (first == end) return end;
    return PackBytes(dbCarriageReturns, {first, static_cast<std::size_t>(end - first)}, first);
}

// Splits whole lines into runs at their CRs. A CR LF ends its run where the CR stands, which
// becomes the line's LF; the first CR inside a line squeezes every CR from there on out, and the
// rest of the lines become the last run, unless a lone CR ends a line too: then it becomes that
// line's LF where it stands. The line ends are a parameter of the type, so that the window's
// rule runs the very code it ran before the other one existed.
template <TLineEnds kLineEnds>
struct TRunSplit {
    char* Run;               // where the run being built starts
    char* Stop;              // where the lines end; earlier once CRs are squeezed out
    std::string_view* Runs;  // where the finished runs go
    std::size_t Count = 0;

    // Takes the next CR of the lines; returns whether to go on with the ones after it.
    bool Take(char* carriageReturn) {
        if (carriageReturn[1] != '\n') {
            if constexpr (kLineEnds == leCarriageReturnToo) {
                *carriageReturn = '\n';
                return true;
            }
            Stop = SqueezeCarriageReturns(carriageReturn, Stop);
            return false;
        }
        *carriageReturn = '\n';
        Runs[Count++] = {Run, static_cast<std::size_t>(carriageReturn + 1 - Run)};
        Run = carriageReturn + 2;
        if (Count < kMaxRuns) return true;
        Stop = Run;  // the lines after these runs wait for the next call
        return false;
    }
};

// Gives `split` every CR from `from` on, in order, until it wants no more; the split travels by
// value, so that its state stays in registers while the buffer is written. The CRs are found 64
// bytes at a time, as a CR LF file has one in every line; up to 63 bytes past the lines are read,
// which the buffer's kOverrun bytes allow.
template <TLineEnds kLineEnds>
TRunSplit<kLineEnds> SplitAtCarriageReturns(char* from, TRunSplit<kLineEnds> split) {
    for (char* scanned = from; scanned < split.Stop; scanned += 64) {
        for (std::uint64_t found = ByteMask(scanned, '\r'); found != 0; found &= found - 1) {
            char* carriageReturn = scanned + std::countr_zero(found);
            if (carriageReturn >= split.Stop || !split.Take(carriageReturn)) return split;
        }
    }
    return split;
}

#if defined(__x86_64__)

template <TLineEnds kLineEnds>
RAVELIND_TARGET_AVX512 TRunSplit<kLineEnds> SplitAtCarriageReturnsAvx512(
    char* from, TRunSplit<kLineEnds> split) {
    const __m512i carriageReturn = _mm512_set1_epi8('\r');
    for (char* scanned = from; scanned < split.Stop; scanned += 64) {
        for (std::uint64_t found =
                 _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(scanned), carriageReturn);
             found != 0; found = _blsr_u64(found)) {
            char* at = scanned + _tzcnt_u64(found);
            if (at >= split.Stop || !split.Take(at)) return split;
        }
    }
    return split;
}

#endif

// The first LF or CR in [from, stop), or `stop`; reads up to 63 bytes past `stop`, which the
// buffer's kOverrun bytes allow.
char* FindLineEnd(char* from, char* stop) {
    for (char* scanned = from; scanned < stop; scanned += 64) {
        const std::uint64_t found = ByteMask(scanned, '\n') | ByteMask(scanned, '\r');
        if (found != 0) {
            char* at = scanned + std::countr_zero(found);
            return at < stop ? at : stop;
        }
    }
    return stop;
}

}  // namespace

TLineReader::TLineReader(TSourceStream& source, std::size_t blockSize, TLineEnds lineEnds)
    : source_(source),
      blockSize_(blockSize == 0 ? 1 : blockSize),
      buffer_(new char[blockSize_ + kOverrun]()),
      cursor_(buffer_.get()),
      end_(buffer_.get()),
      runs_(new std::string_view[kMaxRuns]),
      carriageReturnEnds_(lineEnds == leCarriageReturnToo) {}

void TLineReader::ReadFirstBlock() {
    if (cursor_ == end_ && !atEnd_ && ahead_ == nullptr) Refill();
}

void TLineReader::ReadAhead(std::size_t blocks) {
    // The report is taken before the thread starts, so that it is never told from there.
    std::function<void(std::uint64_t)> progress = source_.TakeProgress();
    try {
        ahead_ = std::make_unique<TReadAhead>(source_, blockSize_, blocks, kOverrun);
    } catch (...) {
        source_.GiveBackProgress(std::move(progress));
        throw;
    }
    progress_ = std::move(progress);
}

void TLineReader::StopReadingAhead() noexcept {
    if (ahead_) ahead_->Stop();
}

bool TLineReader::Refill() {
    if (atEnd_) return false;
    char* block = buffer_.get();
    std::size_t count = 0;
    if (ahead_) {
        const TReadAhead::TBlock next = ahead_->Next();
        if (progress_) progress_(next.BytesRead);
        block = next.Bytes;
        count = next.Size;
    } else {
        count = source_.Read(block, blockSize_);
    }
    atEnd_ = count == 0;
    cursor_ = block;
    end_ = cursor_ + count;
    return !atEnd_;
}

bool TLineReader::Next(TLinePiece& piece) {
    if (givenBackRun_ < runCount_ && NextGivenBack(piece)) return true;
    while (true) {
        while (cursor_ == end_) {
            if (Refill()) continue;
            if (!inLine_) return false;
            inLine_ = false;
            piece = {{}, true};
            return true;
        }
        if (!afterCarriageReturn_) break;
        afterCarriageReturn_ = false;
        if (*cursor_ == '\n') ++cursor_;
    }
    if (carriageReturnEnds_) {
        NextEndingAtEither(piece);
        return true;
    }
    char* begin = cursor_;
    char* lineFeed = Find(begin, end_, '\n');
    const bool endsLine = lineFeed != end_;
    cursor_ = endsLine ? lineFeed + 1 : end_;
    inLine_ = !endsLine;
    // A CR just before the LF, or at the end of the buffer before a LF that the next read brings,
    // goes like every other: the rule needs no look at the byte after a CR here.
    char* stop = SqueezeCarriageReturns(begin, lineFeed);
    piece = {{begin, static_cast<std::size_t>(stop - begin)}, endsLine};
    return true;
}

void TLineReader::NextEndingAtEither(TLinePiece& piece) {
    char* begin = cursor_;
    char* lineEnd = FindLineEnd(begin, end_);
    const bool endsLine = lineEnd != end_;
    cursor_ = lineEnd;
    if (endsLine) {
        ++cursor_;
        if (*lineEnd == '\r') {
            if (cursor_ == end_) {
                afterCarriageReturn_ = true;
            } else if (*cursor_ == '\n') {
                ++cursor_;
            }
        }
    }
    inLine_ = !endsLine;
    piece = {{begin, static_cast<std::size_t>(lineEnd - begin)}, endsLine};
}

bool TLineReader::NextLines(std::span<const std::string_view>& runs) {
    // What was given back goes first, as the runs it is part of.
    if (const char* runEnd = SkipToGivenBack(); runEnd != nullptr) {
        runs_[givenBackRun_] = {givenBack_, static_cast<std::size_t>(runEnd - givenBack_)};
        runs = {runs_.get() + givenBackRun_, runCount_ - givenBackRun_};
        givenBackRun_ = runCount_;
        return true;
    }
    // After a CR at the buffer's end, Next looks at the byte after it first.
    if (inLine_ || afterCarriageReturn_ || (cursor_ == end_ && !Refill())) return false;
    auto* lastLineFeed =
        static_cast<char*>(::memrchr(cursor_, '\n', static_cast<std::size_t>(end_ - cursor_)));
    if (lastLineFeed == nullptr) return false;
    char* stop = lastLineFeed + 1;
    if (carriageReturnEnds_) {
        runs = SplitLines<leCarriageReturnToo>(stop);
    } else {
        runs = SplitLines<leLineFeed>(stop);
    }
    runCount_ = runs.size();
    givenBackRun_ = runCount_;
    return true;
}

template <TLineEnds kLineEnds>
std::span<const std::string_view> TLineReader::SplitLines(char* stop) {
    TRunSplit<kLineEnds> split{cursor_, stop, runs_.get()};
    cursor_ = stop;
    // A block without CR is the common case, and memchr sees that fastest.
    if (char* first = Find(split.Run, stop, '\r'); first != stop) {
#if defined(__x86_64__)
        split = VectorLevel() >= vlAvx512 ? SplitAtCarriageReturnsAvx512(first, split)
                                          : SplitAtCarriageReturns(first, split);
#else
        split = SplitAtCarriageReturns(first, split);
#endif
    }
    if (split.Count == kMaxRuns) cursor_ = split.Run;
    if (split.Run != split.Stop) {
        split.Runs[split.Count++] = {split.Run, static_cast<std::size_t>(split.Stop - split.Run)};
    }
    return {split.Runs, split.Count};
}

void TLineReader::GiveBack(const char* lineStart) noexcept {
    for (std::size_t run = 0; run < runCount_; ++run) {
        const char* begin = runs_[run].data();
        if (lineStart >= begin && lineStart <= begin + runs_[run].size()) {
            givenBackRun_ = run;
            givenBack_ = lineStart;
            return;
        }
    }
}

const char* TLineReader::SkipToGivenBack() noexcept {
    for (; givenBackRun_ < runCount_; ++givenBackRun_) {
        const std::string_view& run = runs_[givenBackRun_];
        const char* runEnd = run.data() + run.size();
        if (givenBack_ != runEnd) return runEnd;
        if (givenBackRun_ + 1 < runCount_) givenBack_ = runs_[givenBackRun_ + 1].data();
    }
    return nullptr;
}

// Delivers the next whole line of what was given back; its lines hold no CR any more.
bool TLineReader::NextGivenBack(TLinePiece& piece) {
    const char* runEnd = SkipToGivenBack();
    if (runEnd == nullptr) return false;
    const char* lineFeed = static_cast<const char*>(
        std::memchr(givenBack_, '\n', static_cast<std::size_t>(runEnd - givenBack_)));
    piece = {{givenBack_, static_cast<std::size_t>(lineFeed - givenBack_)}, true};
    givenBack_ = lineFeed + 1;
    return true;
}
