// One extraction run, from opening the source to closing the target: the search for each start
// marker, the sequence section up to its end marker, and the records in turn.
#include "run/ExtractionRun.h"

#include <algorithm>
#include <new>

#include "Errors.h"
#include "io/ChainWriter.h"
#include "io/FileHandle.h"
#include "io/LineReader.h"
#include "io/RunFileAccess.h"
#include "io/SourceStream.h"
#include "methods/ExtractionMethods.h"
#include "run/RecordHeader.h"
#include "run/RecordSinks.h"

namespace {

// Reads up to and including the next start marker, feeding the lines before it to `header` and
// counting in `summary` the ORIGIN lines passed over; `looseStartMarker` is set when one of them
// is a start marker for the filter. Returns false when the source ends first.
bool SearchStartMarker(TLineReader& reader, TExtractionMethod method, TRecordHeader& header,
                       TRunSummary& summary, bool& looseStartMarker) {
    TStartMarkerTest test;
    TLinePiece piece;
    while (reader.Next(piece)) {
        test.Feed(piece.Bytes);
        header.Feed(piece.Bytes);
        if (!piece.EndsLine) continue;
        header.EndLine();
        const TOriginLine line = test.EndLine();
        if (IsStartMarker(method, line)) return true;
        if (line != olOther) ++summary.PassedOverOrigins;
        looseStartMarker = looseStartMarker || line == olLooseMarker;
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

// The run proper. Everything it allocates is allocated before the first target is created: the
// buffers of the stream, the reader and the writer, the step's copy of the parameters and the
// header's room for its values.
void Run(const TRunFile& sourceFile, TRecordSink& sink, const TRunSettings& settings,
         TRunSummary& summary) {
    const TRunBuffers& buffers = settings.Buffers;
    TFileHandle source = OpenSource(sourceFile);
    TSourceStream stream(source, buffers.ReadBlock, settings.Decompressor, settings.Progress);
    TLineReader reader(stream, buffers.ReadBlock);
    TSequenceStep step(settings.Method, settings.Parameters);
    TRecordHeader header;
    // No piece or stretch of lines the reader delivers is longer than its block.
    const std::size_t largestRoom =
        std::max(TSequenceStep::Room(buffers.ReadBlock), buffers.ReadBlock + kOverrun);
    TChainWriter writer(buffers.WriteBlock, sink.WriterRoom(largestRoom));

    summary = {};
    bool looseStartMarker = false;
    try {
        while (SearchStartMarker(reader, settings.Method, header, summary, looseStartMarker)) {
            ++summary.Records;
            const TRecordInfo record{summary.Records,  header.Id(),        header.Definition(),
                                     header.Layout(),  header.Accession(), header.EntryName(),
                                     header.Database()};
            sink.BeginRecord(record, {source, stream.Decompressed()}, writer);
            if (!ExtractSection(reader, step, writer)) {
                throw ESequenceSectionError(ESequenceSectionError::sfNoEndMarker);
            }
            sink.EndRecord(writer);
            header.Reset();
            if (!settings.AllRecords) break;
        }
        // Inside: a failing close must still leave the chains of the records before it.
        CloseRunFile(source);
    } catch (...) {
        // What was written before the error stays behind; every file is closed.
        sink.EndAfterError(writer);
        DropRunFile(source);
        throw;
    }
    if (summary.Records == 0) {
        throw ESequenceSectionError(looseStartMarker && settings.Method == emNcbiOptimized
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
