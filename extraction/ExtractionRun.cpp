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

TFileHandle OpenSourceFile(const TRunFile& source) {
    return ForFile(frSource, [&] {
        if (const auto* open = std::get_if<TOpenDescriptor>(&source)) {
            return AdoptSource(open->Descriptor);
        }
        return OpenSource(std::get<std::string>(source));
    });
}

TFileHandle OpenTargetFile(const TRunFile& target, const TFileHandle& source) {
    return ForFile(frTarget, [&] {
        if (const auto* open = std::get_if<TOpenDescriptor>(&target)) {
            return AdoptTarget(open->Descriptor, source);
        }
        return CreateTarget(std::get<std::string>(target), source);
    });
}

// Closes both files, the source first; an adopted file gives up its lock first, since the file
// it shares with its owner stays open.
void CloseFiles(const TRunFile& sourceFile, TFileHandle& source, const TRunFile& targetFile,
                TFileHandle& target) {
    if (std::holds_alternative<TOpenDescriptor>(sourceFile)) ReleaseLock(source);
    ForFile(frSource, [&] { source.Close(); });
    if (std::holds_alternative<TOpenDescriptor>(targetFile)) ReleaseLock(target);
    ForFile(frTarget, [&] { target.Close(); });
}

// The run proper. Everything it allocates is allocated before the target is created: the reader's
// and the writer's buffers and the step's copy of the parameters.
void Run(const TRunFile& sourceFile, const TRunFile& targetFile, const TRunSettings& settings) {
    const TRunBuffers& buffers = settings.Buffers;
    TFileHandle source = OpenSourceFile(sourceFile);
    TLineReader reader(source, buffers.ReadBlock, settings.Progress);
    TSequenceStep step(settings.Method, settings.Parameters);
    // No piece or block of lines the reader delivers is longer than its block.
    TChainWriter writer(std::max({buffers.WriteBlock, TSequenceStep::Room(buffers.ReadBlock),
                                  TSequenceStep::LinesRoom(buffers.ReadBlock)}));
    if (!SkipToStartMarker(reader, settings.Method)) {
        if (std::holds_alternative<TOpenDescriptor>(sourceFile)) ReleaseLock(source);
        ForFile(frSource, [&] { source.Close(); });
        throw ESequenceSectionError(ESequenceSectionError::sfNoStartMarker);
    }

    TFileHandle target = OpenTargetFile(targetFile, source);
    writer.Attach(target);
    try {
        if (settings.TargetOpened) settings.TargetOpened();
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
        if (std::holds_alternative<TOpenDescriptor>(sourceFile)) ReleaseLock(source);
        if (std::holds_alternative<TOpenDescriptor>(targetFile)) ReleaseLock(target);
        source = TFileHandle();
        target = TFileHandle();
        throw;
    }
    CloseFiles(sourceFile, source, targetFile, target);
}

}  // namespace

void RunExtraction(const TRunFile& source, const TRunFile& target, const TRunSettings& settings) {
    try {
        Run(source, target, settings);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

void RunExtraction(const TExtractionRequest& request, const TRunBuffers& buffers) {
    try {
        Run(request.SourcePath, request.TargetPath,
            {request.Method, request.Parameters, buffers, {}, {}});
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}
