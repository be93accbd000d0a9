// One extraction run: from a source record file to a protein chain file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "io/Inflater.h"
#include "io/RunFile.h"
#include "methods/ExtractionMethods.h"

struct TExtractionRequest {
    TExtractionMethod Method = emNcbiOptimized;
    std::string SourcePath;  // used as given: absolute or relative to the current folder
    std::string TargetPath;  // replaced without asking; no extension is added
    TColumnParameters Parameters;
};

// Whether a run reads (and decompresses) and writes on threads of their own beside its own
// thread, where the files allow it (the source a regular file opened by name, the target a
// regular file): as the source calls for (compressed, or large), on every source, or never.
enum TStaging { sgBySource, sgAlways, sgNever };

// Block sizes of a run's reading and writing, and its stages. Only tests and benchmarks choose
// others: the output must not depend on where a block boundary falls, nor on the stages.
struct TRunBuffers {
    // Small enough to stay in the cache between the kernel's copy and the line steps: with
    // reads of 128 KiB, measured on our machines, the kernel's copy bypasses the cache and the
    // whole run takes twice as long.
    std::size_t ReadBlock = std::size_t{1} << 16;
    std::size_t WriteBlock = std::size_t{1} << 20;
    TStaging Staging = sgBySource;
};

// Reads the source up to the first start marker, then writes what every following line
// contributes to the target until the end marker. Blocks until the run has ended.
// Throws:
// - EInOutError when a file cannot be opened, read, written or closed; 32 when the target is the
//   open source itself, by any name, or another run holds one of the files (both are then left
//   untouched);
// - ESequenceSectionError(sfNoStartMarker) when the source ends before a start marker, or
//   sfLooseStartMarker when the column method passed over a line that the filter takes for one;
//   the target is then neither created nor changed;
// - ESequenceSectionError(sfNoEndMarker) when the source ends inside the sequence section;
// - EConvertError or EDivByZero from the column method's parameters;
// - EOutOfMemory when its buffers cannot be had, before the target is created;
// - EInterrupted when the runs were asked to stop (RequestInterruption), at the next block read
//   or while a read or write waits; a target it created or emptied is then removed.
// After an error in the sequence section the target keeps what had been written before it.
// Both files are closed on every path, the source first.
void RunExtraction(const TExtractionRequest& request, const TRunBuffers& buffers = {});

struct TRecordInfo;
class TRecordSink;
class TRecordFeatures;

struct TRunSettings {
    TExtractionMethod Method = emNcbiOptimized;
    TColumnParameters Parameters;
    TRunBuffers Buffers;
    // Told after every read how many bytes of the source (as stored) have been read so far;
    // may be empty.
    std::function<void(std::uint64_t bytesRead)> Progress;
    // Every record of the source, not only the first: after an end marker the search for the
    // next start marker goes on, to the end of the source. A line that begins a record ("LOCUS"
    // or "ID", then a space or a TAB) inside a sequence section then ends that section in the
    // missing end marker's place: the record keeps what was written of it, and the search goes
    // on from that line.
    bool AllRecords = false;
    // Told of each record that such a line ended, once its sink has ended it; may be empty.
    std::function<void(const TRecordInfo& record)> RecordCut;
    // Where given, only the records it says yes to are handed to the sink; the sections of the
    // others are read and passed over. A run of the first record runs to the first one chosen.
    std::function<bool(const TRecordInfo& record)> Chooses;
    // Where given, every line before a start marker is fed to it too, so that it gathers the
    // record's features; it is cleared after each record.
    TRecordFeatures* Features = nullptr;
    // Where given, a source that begins with gzip's magic number is decompressed as it is read,
    // by a decompressor this makes.
    TInflaterFactory Decompressor;
};

// What a run found, beyond the chains it wrote; filled in as the run goes, so that it tells how
// far a run came that ended with an error.
struct TRunSummary {
    std::uint64_t Records = 0;
    // Lines that begin with "ORIGIN" but are no start marker of the method, passed over while
    // searching: records of another layout that a run of all records leaves out.
    std::uint64_t PassedOverOrigins = 0;
    // Records that end ("//") without a sequence section, as NCBI's CONTIG records of assembled
    // scaffolds do: passed over by the record-layout method, never given to the sink.
    std::uint64_t RecordsWithoutSection = 0;
    // Records of a run of all records whose section the next record's first line ended.
    std::uint64_t RecordsCut = 0;
    // Lines that only the record-layout method takes for a start marker (an SQ line of EMBL or
    // UniProtKB, an ORIGIN line with text after it), passed over by another method's search.
    std::uint64_t LayoutMarkersPassedOver = 0;
};

// Reads the source and hands every record's chain to `sink` (only the first record's unless
// AllRecords is set). Throws as the run between two files throws; without a record at all it is
// the no-start-marker error, and a record without its end marker ends the run with the no-end
// error, the records before it complete. EDecompressionError when compressed data is damaged.
void RunExtraction(const TRunFile& source, TRecordSink& sink, const TRunSettings& settings,
                   TRunSummary& summary);

// The first record's chain between two files given by name or as open descriptors, with the
// same outcomes and errors as the window's run. An open target is flushed but stays open; a
// failure to write it is an error as ever.
void RunExtraction(const TRunFile& source, const TRunFile& target, const TRunSettings& settings);
