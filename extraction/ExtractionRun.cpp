// One extraction run, from opening the source to closing the target: the search for each start
// marker, the sequence section up to its end marker, and the records in turn.
#include "ExtractionRun.h"

#include <algorithm>
#include <new>

#include "ChainWriter.h"
#include "Errors.h"
#include "ExtractionMethods.h"
#include "FileHandle.h"
#include "LineReader.h"
#include "RecordHeader.h"
#include "RecordSinks.h"
#include "RunFiles.h"
#include "SourceStream.h"

namespace {

constexpr std::string_view kOrigin = "ORIGIN";

// Whether a line begins with "ORIGIN", told piece by piece.
class TOriginPrefix {
  public:
    void Feed(std::string_view piece) {
        for (std::size_t index = 0; index < piece.size() && matched_ < kOrigin.size(); ++index) {
            if (failed_) return;
            failed_ = piece[index] != kOrigin[matched_++];
        }
    }
    // Returns whether the line just completed began with "ORIGIN", and starts a new line.
    bool EndLine() {
        const bool begins = !failed_ && matched_ == kOrigin.size();
        matched_ = 0;
        failed_ = false;
        return begins;
    }

  private:
    std::size_t matched_ = 0;
    bool failed_ = false;
};

// What the search for a start marker notices of the lines it passes over.
struct TSearchNotes {
    std::uint64_t PassedOverOrigins = 0;
    bool LooseStartMarker =
        false;  // a line the filter would take, passed over by the column method
};

// Reads up to and including the next start marker, feeding the lines before it to `header`;
// returns false when the source ends first.
bool SearchStartMarker(TLineReader& reader, TExtractionMethod method, TRecordHeader& header,
                       TSearchNotes& notes) {
    TStartMarkerTest test(method);
    TStartMarkerTest looseTest(emIntelligent);
    TOriginPrefix origin;
    TLinePiece piece;
    while (reader.Next(piece)) {
        test.Feed(piece.Bytes);
        looseTest.Feed(piece.Bytes);
        origin.Feed(piece.Bytes);
        header.Feed(piece.Bytes);
        if (!piece.EndsLine) continue;
        header.EndLine();
        if (test.EndLine()) return true;
        notes.LooseStartMarker = looseTest.EndLine() || notes.LooseStartMarker;
        if (origin.EndLine()) ++notes.PassedOverOrigins;
    }
    return false;
}

// Writes what every line contributes up to the end marker, after which the reader stands;
// returns false when the source ends first. A parameter error can strand no output in the
// buffer uncommitted: no line yields a byte before every parameter value is known, and once
// they are, nothing can fail any more.
bool ExtractSection(TLineReader& reader, TSequenceStep& step, TChainWriter& writer) {
    TLinePiece piece;
    std::span<const std::string_view> runs;
    while (true) {
        if (reader.NextLines(runs)) {
            char* out = writer.Reserve(TSequenceStep::LinesRoom(runs));
            const char* after = step.FeedLines(runs, out);
            writer.Commit(out);
            if (after != nullptr) {
                reader.GiveBack(after);
                return true;
            }
            continue;
        }
        if (!reader.Next(piece)) return false;
        char* out = writer.Reserve(TSequenceStep::Room(piece.Bytes.size()));
        step.Feed(piece.Bytes, out);
        const bool isEndMarker = piece.EndsLine && step.EndLine(out);
        writer.Commit(out);
        if (isEndMarker) return true;
    }
}

TFileHandle OpenSourceFile(const TRunFile& source) {
    return ForFile(frSource, [&] {
        if (const auto* open = std::get_if<TOpenDescriptor>(&source)) {
            return AdoptSource(open->Descriptor);
        }
        return OpenSource(std::get<std::string>(source));
    });
}

// Closes the source; an adopted one gives up its lock first, since the file it shares with its
// owner stays open.
void CloseSource(const TRunFile& sourceFile, TFileHandle& source) {
    if (std::holds_alternative<TOpenDescriptor>(sourceFile)) ReleaseLock(source);
    ForFile(frSource, [&] { source.Close(); });
}

// The run proper. Everything it allocates is allocated before the first target is created: the
// buffers of the stream, the reader and the writer, the step's copy of the parameters and the
// header's room for its values.
void Run(const TRunFile& sourceFile, TRecordSink& sink, const TRunSettings& settings,
         TRunSummary& summary) {
    const TRunBuffers& buffers = settings.Buffers;
    TFileHandle source = OpenSourceFile(sourceFile);
    TSourceStream stream(source, buffers.ReadBlock, settings.Decompress, settings.Progress);
    TLineReader reader(stream, buffers.ReadBlock);
    TSequenceStep step(settings.Method, settings.Parameters);
    TRecordHeader header;
    // No piece or stretch of lines the reader delivers is longer than its block.
    const std::size_t largestRoom =
        std::max(TSequenceStep::Room(buffers.ReadBlock), buffers.ReadBlock + kOverrun);
    TChainWriter writer(buffers.WriteBlock, sink.WriterRoom(largestRoom));

    summary = {};
    TSearchNotes notes;
    try {
        while (SearchStartMarker(reader, settings.Method, header, notes)) {
            summary.PassedOverOrigins = notes.PassedOverOrigins;
            summary.Decompressed = stream.Decompressed();
            ++summary.Records;
            sink.BeginRecord(
                {summary.Records, header.Id(), header.Definition(), stream.Decompressed()}, source,
                writer);
            if (settings.TargetOpened) settings.TargetOpened();
            if (!ExtractSection(reader, step, writer)) {
                throw ESequenceSectionError(ESequenceSectionError::sfNoEndMarker);
            }
            sink.EndRecord(writer);
            header.Reset();
            if (!settings.AllRecords) break;
        }
    } catch (...) {
        // What was written before the error stays behind; every file is closed.
        sink.EndAfterError(writer);
        if (std::holds_alternative<TOpenDescriptor>(sourceFile)) ReleaseLock(source);
        throw;
    }
    summary.PassedOverOrigins = notes.PassedOverOrigins;
    summary.Decompressed = stream.Decompressed();
    CloseSource(sourceFile, source);
    if (summary.Records == 0) {
        throw ESequenceSectionError(notes.LooseStartMarker && settings.Method == emNcbiOptimized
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
        TChainFileSink sink(target);
        TRunSummary summary;
        Run(source, sink, settings, summary);
    });
}

void RunExtraction(const TExtractionRequest& request, const TRunBuffers& buffers) {
    ReportingOutOfMemory([&] {
        TChainFileSink sink(request.TargetPath);
        TRunSettings settings;
        settings.Method = request.Method;
        settings.Parameters = request.Parameters;
        settings.Buffers = buffers;
        TRunSummary summary;
        Run(request.SourcePath, sink, settings, summary);
    });
}
