// One extraction run, from opening the source to closing the target.
#include "ExtractionRun.h"

#include <algorithm>
#include <new>

#include "ChainWriter.h"
#include "Errors.h"
#include "FileHandle.h"
#include "LineReader.h"
#include "LineSteps.h"
#include "RunFiles.h"

namespace {

// Reads up to and including the start marker; returns false when the source ends first.
bool SkipToStartMarker(TLineReader& reader, TExtractionMethod method) {
    TStartMarkerTest test(method);
    TLinePiece piece;
    while (reader.Next(piece)) {
        test.Feed(piece.Bytes);
        if (piece.EndsLine && test.EndLine()) return true;
    }
    return false;
}

// Writes what every line contributes up to the end marker; returns false when the source ends
// first. A parameter error can strand no output in the buffer uncommitted: no line yields a byte
// before every parameter value is known, and once they are, nothing can fail any more.
bool ExtractSection(TLineReader& reader, TSequenceStep& step, TChainWriter& writer) {
    TLinePiece piece;
    std::span<char> lines;
    while (true) {
        if (reader.NextLines(lines)) {
            char* out = writer.Reserve(TSequenceStep::LinesRoom(lines.size()));
            const bool isEndMarker = step.FeedLines(lines, out);
            writer.Commit(out);
            if (isEndMarker) return true;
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

// The run proper. Everything it allocates is allocated before the target is created: the reader's
// and the writer's buffers and the step's copy of the parameters.
void Run(const TExtractionRequest& request, const TRunBuffers& buffers) {
    TFileHandle source = OpenSource(request.SourcePath);
    TLineReader reader(source, buffers.ReadBlock);
    TSequenceStep step(request.Method, request.Parameters);
    // No piece or block of lines the reader delivers is longer than its block.
    TChainWriter writer(std::max({buffers.WriteBlock, TSequenceStep::Room(buffers.ReadBlock),
                                  TSequenceStep::LinesRoom(buffers.ReadBlock)}));
    if (!SkipToStartMarker(reader, request.Method)) {
        source.Close();
        throw ESequenceSectionError(ESequenceSectionError::sfNoStartMarker);
    }

    TFileHandle target = CreateTarget(request.TargetPath, source);
    writer.Attach(target);
    try {
        if (!ExtractSection(reader, step, writer)) {
            throw ESequenceSectionError(ESequenceSectionError::sfNoEndMarker);
        }
        writer.Flush();
    } catch (...) {
        // The target keeps what had been written before the error; failures while saving it
        // must not hide the error that ended the run.
        try {
            writer.Flush();
        } catch (const EInOutError&) {
        }
        source = TFileHandle();
        target = TFileHandle();
        throw;
    }
    source.Close();
    target.Close();
}

}  // namespace

void RunExtraction(const TExtractionRequest& request, const TRunBuffers& buffers) {
    try {
        Run(request, buffers);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}
