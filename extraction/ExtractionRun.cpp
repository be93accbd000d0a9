// RunExtraction: opening the files, the search for the start marker and the sequence section.
#include "ExtractionRun.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ChainWriter.h"
#include "Errors.h"
#include "ExtractionMethods.h"
#include "FileHandle.h"
#include "LineReader.h"

namespace {

TFileHandle OpenSource(const std::string& path) {
    TFileHandle source(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!source.IsOpen()) ThrowSystemError(errno, path);
    struct stat info {};
    if (::fstat(source.Descriptor(), &info) != 0) ThrowSystemError(errno, path);
    // A folder opens for reading on Linux; as a source record it is refused like a locked file.
    if (S_ISDIR(info.st_mode)) ThrowSystemError(EISDIR, path);
    ::posix_fadvise(source.Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return source;
}

bool SameFile(const struct stat& first, const struct stat& second) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Refuses a target that names the open source, by a link or another spelling of its path, before
// a byte of the source can be lost: the name is looked at before the target is opened, so that
// a source that cannot be written is refused as the source too, and the opened file once more,
// since the name may have changed in between. The target is opened without truncation for that.
TFileHandle CreateTarget(const std::string& path, const TFileHandle& source) {
    struct stat sourceInfo {};
    if (::fstat(source.Descriptor(), &sourceInfo) != 0) ThrowSystemError(errno);
    struct stat targetInfo {};
    if (::stat(path.c_str(), &targetInfo) == 0 && SameFile(sourceInfo, targetInfo)) {
        throw EInOutError(kSharingViolation);
    }
    TFileHandle target(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
    if (!target.IsOpen()) ThrowSystemError(errno, path);
    if (::fstat(target.Descriptor(), &targetInfo) != 0) ThrowSystemError(errno, path);
    if (SameFile(sourceInfo, targetInfo)) throw EInOutError(kSharingViolation);
    // Devices and pipes have nothing to truncate.
    if (S_ISREG(targetInfo.st_mode) && ::ftruncate(target.Descriptor(), 0) != 0) {
        ThrowSystemError(errno, path);
    }
    return target;
}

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
    std::span<const std::string_view> runs;
    while (true) {
        if (reader.NextLines(runs)) {
            char* out = writer.Reserve(TSequenceStep::LinesRoom(runs));
            const bool isEndMarker = step.FeedLines(runs, out);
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

}  // namespace

void RunExtraction(const TExtractionRequest& request, const TRunBuffers& buffers) {
    TFileHandle source = OpenSource(request.SourcePath);
    TLineReader reader(source, buffers.ReadBlock);
    if (!SkipToStartMarker(reader, request.Method)) {
        source.Close();
        throw ESequenceSectionError(ESequenceSectionError::sfNoStartMarker);
    }

    TFileHandle target = CreateTarget(request.TargetPath, source);
    TChainWriter writer(target, buffers.WriteBlock);
    TSequenceStep step(request.Method, request.Parameters);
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
