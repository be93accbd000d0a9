// One extraction run, from opening the source to closing the target: the search for each start
// marker, the sequence section up to its end marker, and the records in turn.
#include "run/ExtractionRun.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <system_error>
#include <variant>

#include <sys/stat.h>

#include "Errors.h"
#include "features/RecordFeatures.h"
#include "io/ChainWriter.h"
#include "io/FileHandle.h"
#include "io/LineReader.h"
#include "io/RunFileAccess.h"
#include "io/SourceStream.h"
#include "methods/ExtractionMethods.h"
#include "run/LineWords.h"
#include "run/RecordHeader.h"
#include "run/RecordSinks.h"
#include "run/RecordStarts.h"

namespace {

// The first line of the next record, begun inside a sequence section whose end marker is
// missing: the word that begins it and the rest of the piece that showed it.
struct TBegunLine {
    std::string_view Word;
    TLinePiece Rest;
};

// The search for a start marker, line by line: each line is fed to the record's header and told
// apart, and the ORIGIN lines passed over and the records without a sequence section counted.
class TSearch {
  public:
    TSearch(TExtractionMethod method, TRecordHeader& header, TRecordFeatures* features,
            TRunSummary& summary)
        : method_(method), header_(header), features_(features), summary_(summary) {}

    // Takes the next piece; returns whether it ended a start marker.
    bool Take(const TLinePiece& piece) {
        test_.Feed(piece.Bytes);
        header_.Feed(piece.Bytes);
        if (features_ != nullptr) features_->Take(piece.Bytes, piece.EndsLine);
        if (!piece.EndsLine) return false;
        header_.EndLine();
        const TOriginLine line = test_.EndLine();
        AtSequenceHeader = line == olSequenceHeader;
        if (IsStartMarker(method_, line)) {
            if (features_ != nullptr) features_->Finish();
            return true;
        }
        if (method_ == emAuto) {
            // Only the record-layout method knows that a record can end without its section;
            // the others read such lines as any other.
            if (line == olRecordEnd && header_.Begun()) {
                ++summary_.RecordsWithoutSection;
                header_.Clear();
                if (features_ != nullptr) features_->Clear();
            }
            return false;
        }
        if (line != olOther && line != olSequenceHeader && line != olRecordEnd) {
            ++summary_.PassedOverOrigins;
        }
        if (line == olSequenceHeader || line == olOriginText) ++summary_.LayoutMarkersPassedOver;
        LooseStartMarker = LooseStartMarker || line == olLooseMarker;
        return false;
    }

    // A line passed over was a start marker of the filter.
    bool LooseStartMarker = false;
    // The line taken last was an SQ line.
    bool AtSequenceHeader = false;

  private:
    TExtractionMethod method_;
    TRecordHeader& header_;
    TRecordFeatures* features_;
    TRunSummary& summary_;
    TStartMarkerTest test_;
};

// While it lives, the run's features are handed to its sink as the header gives them.
class TFeatureHandOver {
  public:
    TFeatureHandOver(TRecordFeatures* features, TRecordFeatures::TTake take) : features_(features) {
        if (features_ != nullptr) features_->HandEachTo(std::move(take));
    }
    ~TFeatureHandOver() {
        if (features_ != nullptr) features_->HandEachTo(nullptr);
    }
    TFeatureHandOver(const TFeatureHandOver&) = delete;
    TFeatureHandOver& operator=(const TFeatureHandOver&) = delete;

  private:
    TRecordFeatures* features_;
};

// Reads up to and including the next start marker, from `begun` on where a line is begun;
// returns false when the source ends first.
bool SearchStartMarker(TLineReader& reader, TSearch& search, std::optional<TBegunLine>& begun) {
    if (begun) {
        const TBegunLine line = *begun;
        begun.reset();
        search.Take({line.Word, false});
        if (search.Take(line.Rest)) return true;
    }
    TLinePiece piece;
    while (reader.Next(piece)) {
        if (search.Take(piece)) return true;
    }
    return false;
}

// Feeds whole lines to the step; returns where the line after the end marker begins, or nullptr.
const char* FeedRuns(std::span<const std::string_view> runs, TSequenceStep& step,
                     TChainWriter& writer) {
    char* out = writer.Reserve(TSequenceStep::LinesRoom(runs));
    if (writer.Discarding()) return step.PassLines(runs, out);
    const char* after = step.FeedLines(runs, out);
    writer.Commit(out);
    return after;
}

// Feeds one piece of a line to the step; returns whether it ended the end marker.
bool FeedPiece(const TLinePiece& piece, TSequenceStep& step, TChainWriter& writer) {
    char* out = writer.Reserve(TSequenceStep::Room(piece.Bytes.size()));
    step.Feed(piece.Bytes, out);
    const bool isEndMarker = piece.EndsLine && step.EndLine(out);
    writer.Commit(out);
    return isEndMarker;
}

// The first line of a section that had to be read to tell that it is no SQ line: the bytes of
// "SQ" it begins with, held back, and the piece that told.
struct TBegunSection {
    std::string_view Held;
    TLinePiece Rest;
};

// The word of an SQ line: "SQ" and a space, a TAB or the line's end.
constexpr std::string_view kSequenceHeaderWord = "SQ ";

std::string_view SequenceHeaderWordOf(char first) noexcept {
    return first == kSequenceHeaderWord.front() ? kSequenceHeaderWord : std::string_view();
}

// Whether a run's first line is an SQ line.
bool IsSequenceHeaderStart(std::string_view run) {
    return run.starts_with("SQ") && (FitsWord(kSequenceHeaderWord, 2, run[2]) || run[2] == '\n');
}

// Passes over the SQ lines that follow an SQ start marker at once, which continue it: EMBL wraps
// a long SQ line onto a second ("SQ   Sequence 4870 BP; ...; 0 ", then "SQ   other;"), and no
// SQ line is a sequence line. The reader then stands at the section's first line, or that line
// is begun in the result.
std::optional<TBegunSection> PassSequenceHeaderLines(TLineReader& reader) {
    std::span<const std::string_view> runs;
    TLinePiece piece;
    while (true) {
        if (reader.NextLines(runs)) {
            const std::string_view run = runs.front();
            if (!IsSequenceHeaderStart(run)) {
                reader.GiveBack(run.data());
                return std::nullopt;
            }
            reader.GiveBack(run.data() + run.find('\n') + 1);
            continue;
        }
        // Piece by piece: the bytes that may still be "SQ" are held back, and an SQ line's pieces
        // are passed over to its end.
        TLineWordWatch watch(SequenceHeaderWordOf, true);
        for (bool sequenceHeader = false;;) {
            // A line ends with a piece of its own, so the source ends only at a line's start.
            if (!reader.Next(piece)) return std::nullopt;
            if (!sequenceHeader) {
                const TLineWordWatch::TVerdict verdict = watch.Look(piece);
                if (verdict == TLineWordWatch::wvUndecided) continue;
                if (verdict == TLineWordWatch::wvOther) {
                    return TBegunSection{watch.HeldBefore(), piece};
                }
                sequenceHeader = true;
            }
            if (piece.EndsLine) break;
        }
    }
}

// Writes what every line contributes up to the end marker, after which the reader stands;
// returns false when the source ends first. A parameter error can strand no output in the
// buffer uncommitted: no line yields a byte before every parameter value is known, and once
// they are, nothing can fail any more.
bool ExtractSection(TLineReader& reader, TSequenceStep& step, TChainWriter& writer,
                    const std::optional<TBegunSection>& begun) {
    if (begun) {
        if (!begun->Held.empty()) FeedPiece({begun->Held, false}, step, writer);
        if (FeedPiece(begun->Rest, step, writer)) return true;
    }
    TLinePiece piece;
    std::span<const std::string_view> runs;
    while (true) {
        if (reader.NextLines(runs)) {
            if (const char* after = FeedRuns(runs, step, writer); after != nullptr) {
                reader.GiveBack(after);
                return true;
            }
            continue;
        }
        if (!reader.Next(piece)) return false;
        if (FeedPiece(piece, step, writer)) return true;
    }
}

// How a sequence section of a run of all records ended.
enum TSectionEnd {
    seEndMarker,   // at its end marker, after which the reader stands
    seSourceEnd,   // the source ended first
    seNextRecord,  // a line that begins a record came first
};

// ExtractSection for a run of all records, which also ends a section at a line that begins a
// record, in the missing end marker's place: what the lines before it contribute is written, and
// that line is left for the search, given back to the reader or, when it came in pieces, in
// `begun`. The look for such lines stays out of the other runs' way.
TSectionEnd ExtractSectionUpToRecord(TLineReader& reader, TSequenceStep& step, TChainWriter& writer,
                                     std::optional<TBegunLine>& begun,
                                     const std::optional<TBegunSection>& begunSection) {
    TLineWordWatch watch(RecordWordOf, false);
    // Takes a piece of a line; returns how the section ended, if it did.
    const auto take = [&](const TLinePiece& piece) -> std::optional<TSectionEnd> {
        if (watch.Deciding()) {
            const TLineWordWatch::TVerdict verdict = watch.Look(piece);
            if (verdict == TLineWordWatch::wvUndecided) return std::nullopt;
            if (verdict == TLineWordWatch::wvWord) {
                begun = TBegunLine{watch.Word(), {watch.Rest(piece), piece.EndsLine}};
                return seNextRecord;
            }
            if (const std::string_view held = watch.HeldBefore(); !held.empty()) {
                FeedPiece({held, false}, step, writer);
            }
        }
        if (piece.EndsLine) watch.EndLine();
        if (FeedPiece(piece, step, writer)) return seEndMarker;
        return std::nullopt;
    };
    if (begunSection) {
        for (const TLinePiece& piece :
             {TLinePiece{begunSection->Held, false}, begunSection->Rest}) {
            if (piece.Bytes.empty() && !piece.EndsLine) continue;
            if (const std::optional<TSectionEnd> end = take(piece)) return *end;
        }
    }
    TLinePiece piece;
    std::span<const std::string_view> runs;
    while (true) {
        if (reader.NextLines(runs)) {
            const char* recordStart = FindRecordStart(runs);
            if (recordStart == nullptr) {
                if (const char* after = FeedRuns(runs, step, writer); after != nullptr) {
                    reader.GiveBack(after);
                    return seEndMarker;
                }
                continue;
            }
            // The whole runs before the record's line, then the part of its run before it.
            std::size_t whole = 0;
            while (runs[whole].data() + runs[whole].size() < recordStart) ++whole;
            const std::string_view part(runs[whole].data(),
                                        static_cast<std::size_t>(recordStart - runs[whole].data()));
            const char* after = whole > 0 ? FeedRuns(runs.first(whole), step, writer) : nullptr;
            if (after == nullptr && !part.empty()) after = FeedRuns({&part, 1}, step, writer);
            reader.GiveBack(after != nullptr ? after : recordStart);
            return after != nullptr ? seEndMarker : seNextRecord;
        }
        if (!reader.Next(piece)) return seSourceEnd;
        if (const std::optional<TSectionEnd> end = take(piece)) return *end;
    }
}

// A source of this many bytes (as stored) or more is large: below it, a run takes about a
// millisecond or two, and a thread would cost more than it gives. Compressed data stands for
// about three times its size.
constexpr off_t kLargeSource = off_t{4} << 20;
constexpr off_t kLargeCompressedSource = off_t{256} << 10;
// Blocks in flight between the stages: enough that neither side waits on a short stall of the
// other, few enough that they stay in the processors' caches.
constexpr std::size_t kReadAheadBlocks = 8;
constexpr std::size_t kWriteBehindBlocks = 4;

// Which of the stages beside the run's own thread pay, for a large source. Only a regular file
// opened by name has any: nobody else sees how far it has been read (an adopted descriptor
// shares its position with its owner, and a pipe may never deliver more). Bytes decoded on one
// processor and read on another cost the run about as much as the overlap gains when it takes
// out a single record's letters; decompressing on a thread of its own pays where the run has
// much more to do, as for every record of a file (the header lines of each, their entries). A
// stored source is read on the run's thread: its read is a copy that leaves the bytes in the
// cache of the processor that made it, where the line steps find them. Writing a large chain to
// a regular file takes as long as the extraction, so it goes to a thread of its own.
struct TStages {
    bool ReadAhead = false;
    bool WriteBehind = false;
};

TStages StagesFor(TStaging staging, bool allRecords, const TRunFile& sourceFile,
                  const TFileHandle& source, const TSourceStream& stream) {
    struct stat info {};
    if (staging == sgNever || !std::holds_alternative<TNamedFile>(sourceFile) ||
        ::fstat(source.Descriptor(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    if (staging == sgAlways) return {true, true};
    const bool compressed = stream.Decompressed();
    if (info.st_size < (compressed ? kLargeCompressedSource : kLargeSource)) return {};
    return {compressed && allRecords, true};
}

// Starts the stages. Every buffer they take is allocated here, before any target exists, and
// memory that runs out is "Out of memory" as for every other buffer; where the system has no
// thread to give, the stage's work stays on the run's own thread, as for a small source.
void StartStages(const TStages& stages, TLineReader& reader, TChainWriter& writer) {
    try {
        if (stages.ReadAhead) reader.ReadAhead(kReadAheadBlocks);
    } catch (const std::system_error&) {
    }
    try {
        if (stages.WriteBehind) writer.WriteBehind(kWriteBehindBlocks);
    } catch (const std::system_error&) {
    }
}

// Raises the writing stage's failure of a block handed over before now, where the one-thread
// run would have raised it: before the run tells anybody of what came after it.
void RaiseWriteFailure(TChainWriter& writer) {
    if (std::exception_ptr failure = writer.Settle()) std::rethrow_exception(failure);
}

// Ends the run after `error`: what was written before it stays behind (or, when the run was
// stopped, the target goes), and every file is closed.
void EndAfter(const std::exception_ptr& error, TRecordSink& sink, TChainWriter& writer,
              TFileHandle& source) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (const EInterrupted&) {
        sink.EndAfterInterruption();
    } catch (...) {
        writer.Discard(false);
        sink.EndAfterError(writer);
    }
    DropRunFile(source);
}

// The run proper. Everything it allocates is allocated before the first target is created: the
// buffers of the stream, the reader and the writer (and of their stages), the step's copy of
// the parameters and the header's room for its values.
//
// With stages, the run is the one place that decides what an error means: the reading stage's
// errors arrive in the order of the bytes, where the run's own read would have raised them; the
// writing stage's failure of a block was handed over before anything that went wrong here since,
// so it is the run's error, as it would have been on one thread.
void Run(const TRunFile& sourceFile, TRecordSink& sink, const TRunSettings& settings,
         TRunSummary& summary) {
    const TRunBuffers& buffers = settings.Buffers;
    TFileHandle source = OpenSource(sourceFile);
    const auto* streamSource = std::get_if<TStreamSource>(&sourceFile);
    TSourceStream stream =
        streamSource != nullptr
            ? TSourceStream(*streamSource->Reader, buffers.ReadBlock, settings.Decompressor,
                            settings.Progress)
            : TSourceStream(source, buffers.ReadBlock, settings.Decompressor, settings.Progress);
    // The record-layout method reads the files of old Mac tools too, whose lines end at a lone CR.
    TLineReader reader(stream, buffers.ReadBlock,
                       settings.Method == emAuto ? leCarriageReturnToo : leLineFeed);
    TSequenceStep step(settings.Method, settings.Parameters);
    TRecordHeader header;
    // No piece or stretch of lines the reader delivers is longer than its block.
    const std::size_t largestRoom =
        std::max(TSequenceStep::Room(buffers.ReadBlock), buffers.ReadBlock + kOverrun);
    TChainWriter writer(buffers.WriteBlock, sink.WriterRoom(largestRoom));

    summary = {};
    writer.Track(summary);
    // A run of the first record ends before its features are cleared; each source counts its
    // features from 1.
    if (settings.Features != nullptr) settings.Features->BeginSource();
    // A sink that writes each feature as soon as it is read keeps no more than one in memory,
    // however long the record's table.
    const bool handsOver = settings.Features != nullptr && sink.TakesFeaturesAsRead();
    const TFeatureHandOver handOver(
        handsOver ? settings.Features : nullptr,
        [&](const TFeature& feature, std::uint64_t number) {
            const TRecordInfo record{summary.Records + 1, header.Id(),        {},
                                     header.Layout(),     header.Accession(), header.EntryName(),
                                     header.Database()};
            sink.TakeFeature(record, {source, stream.Decompressed()}, writer, feature, number);
        });
    TSearch search(settings.Method, header, settings.Features, summary);
    std::optional<TBegunLine> begun;
    try {
        reader.ReadFirstBlock();
        StartStages(StagesFor(buffers.Staging, settings.AllRecords, sourceFile, source, stream),
                    reader, writer);
        while (true) {
            if (!SearchStartMarker(reader, search, begun)) break;
            ++summary.Records;
            const TRecordInfo record{summary.Records,  header.Id(),        header.Definition(),
                                     header.Layout(),  header.Accession(), header.EntryName(),
                                     header.Database()};
            // A record not chosen is read as any other, its letters not kept. The choice may
            // keep what it has seen.
            if (settings.Chooses) RaiseWriteFailure(writer);
            const bool chosen = !settings.Chooses || settings.Chooses(record);
            writer.Discard(!chosen);
            if (chosen) sink.BeginRecord(record, {source, stream.Decompressed()}, writer);
            const std::optional<TBegunSection> begunSection =
                search.AtSequenceHeader ? PassSequenceHeaderLines(reader) : std::nullopt;
            if (!settings.AllRecords && chosen) {
                if (!ExtractSection(reader, step, writer, begunSection)) {
                    sink.EndCutShort(writer);
                    throw ESequenceSectionError(ESequenceSectionError::sfNoEndMarker);
                }
                sink.EndRecord(writer);
                break;
            }
            const TSectionEnd end =
                ExtractSectionUpToRecord(reader, step, writer, begun, begunSection);
            if (end == seSourceEnd) {
                if (chosen) sink.EndCutShort(writer);
                throw ESequenceSectionError(ESequenceSectionError::sfNoEndMarker);
            }
            if (chosen) sink.EndRecord(writer);
            if (end == seNextRecord && chosen) {
                ++summary.RecordsCut;
                if (settings.RecordCut) {
                    RaiseWriteFailure(writer);
                    settings.RecordCut(record);
                }
            }
            header.Reset();
            if (settings.Features != nullptr) settings.Features->Clear();
        }
        RaiseWriteFailure(writer);
        reader.StopReadingAhead();
        // Inside: a failing close must still leave the chains of the records before it.
        CloseRunFile(source);
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        if (std::exception_ptr written = writer.Settle()) error = written;
        reader.StopReadingAhead();
        EndAfter(error, sink, writer, source);
        std::rethrow_exception(error);
    }
    if (summary.Records == 0) {
        throw ESequenceSectionError(search.LooseStartMarker && settings.Method == emNcbiOptimized
                                        ? ESequenceSectionError::sfLooseStartMarker
                                        : ESequenceSectionError::sfNoStartMarker);
    }
    sink.EndSource(writer);
}

// Memory that runs out is "Out of memory", whatever asked for it.
template <typename TAction>
decltype(auto) ReportingOutOfMemory(TAction&& action) {
    try {
        return action();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace

void RunExtraction(const TRunFile& source, TRecordSink& sink, const TRunSettings& settings,
                   TRunSummary& summary) {
    ReportingOutOfMemory([&] { Run(source, sink, settings, summary); });
}

void RunExtraction(const TRunFile& source, const TRunFile& target, const TRunSettings& settings) {
    ReportingOutOfMemory([&] {
        TChainFilesSink sink(target);
        TRunSummary summary;
        Run(source, sink, settings, summary);
    });
}

void RunExtraction(const TExtractionRequest& request, const TRunBuffers& buffers) {
    // Copying the request's texts allocates too.
    ReportingOutOfMemory([&] {
        TRunSettings settings;
        settings.Method = request.Method;
        settings.Parameters = request.Parameters;
        settings.Buffers = buffers;
        RunExtraction(request.SourcePath, request.TargetPath, settings);
    });
}
