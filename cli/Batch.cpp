// Running a batch of sources and reporting their failures.
#include "Batch.h"

#include <exception>
#include <new>
#include <set>
#include <stdexcept>
#include <string>

#include "Errors.h"
#include "Inflaters.h"
#include "RunFiles.h"

namespace {

// A record's target is a file that an earlier source of the batch wrote.
class ETargetTaken : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The size of a regular file, for the progress line.
std::optional<std::uint64_t> SizeOf(const TRunFile& source) {
    const std::optional<TFileIdentity> identity = IdentityOfRunFile(source);
    if (!identity || !identity->IsRegular) return std::nullopt;
    return static_cast<std::uint64_t>(identity->Size);
}

}  // namespace

TBatch::TBatch(const TCommandLine& commandLine, std::FILE* errors, bool showProgress)
    : commandLine_(commandLine), errors_(errors) {
    if (showProgress) progress_.emplace(errors, commandLine.Sources.size());
}

bool TBatch::Run() {
    bool allSucceeded = true;
    for (std::size_t index = 0; index < commandLine_.Sources.size(); ++index) {
        if (!RunSource(index)) allSucceeded = false;
    }
    if (sharedFasta_) {
        try {
            sharedFasta_->Close();
        } catch (const EInOutError& error) {
            // Named as the last source's target, which was written last.
            const TSourceJob last = PlanJob(commandLine_, commandLine_.Sources.back());
            Report(last.SourceName + " -> " + TargetNameOf(*last.Target) + ": " + error.what());
            allSucceeded = false;
        }
    }
    if (progress_) progress_->Clear();
    return allSucceeded;
}

std::string TBatch::EntryId(const TRecordInfo& record) const {
    return record.Id.empty() ? currentStem_ + "_" + std::to_string(record.Number)
                             : std::string(record.Id);
}

void TBatch::ClaimTarget(const TRunFile& target) {
    currentTarget_ = TargetNameOf(target);
    if (const std::string* writer = written_.WriterOf(target)) {
        throw ETargetTaken("already written from " + *writer + " in this batch; not replaced");
    }
}

void TBatch::RunJob(const TSourceJob& job, TRunSummary& summary) {
    // With --fasta and --output every source's entries go into that one file, by design.
    const bool sharesFasta = commandLine_.Fasta && commandLine_.Output.has_value();
    // A target that does not depend on the records is checked before the run: --output,
    // standard output, or the source's FASTA file.
    std::optional<TRunFile> fixedTarget = job.Target;
    if (commandLine_.Fasta && !fixedTarget) fixedTarget = FastaTargetOf(job);
    std::optional<TRunFile> claimed;
    if (fixedTarget) {
        if (sharesFasta) {
            currentTarget_ = TargetNameOf(*fixedTarget);
        } else {
            ClaimTarget(*fixedTarget);
            claimed = fixedTarget;
        }
    }

    TRunSettings settings;
    settings.Method = commandLine_.Method;
    settings.Parameters = commandLine_.Parameters;
    settings.AllRecords = commandLine_.AllRecords;
    settings.Decompressor = MakeInflater;
    settings.TargetOpened = [&] {
        if (claimed) written_.Add(*claimed, job.SourceName);
    };
    if (progress_) {
        settings.Progress = [this](std::uint64_t bytesRead) { progress_->Update(bytesRead); };
    }
    const auto entryId = [this](const TRecordInfo& record) { return EntryId(record); };

    if (sharesFasta) {
        if (!sharedFasta_) {
            sharedFasta_.emplace(*fixedTarget, commandLine_.Width, entryId);
        }
        RunExtraction(job.Source, *sharedFasta_, settings, summary);
    } else if (commandLine_.Fasta) {
        TFastaSink sink(*fixedTarget, commandLine_.Width, entryId);
        RunExtraction(job.Source, sink, settings, summary);
        sink.Close();
    } else if (fixedTarget) {
        TChainFileSink sink(*fixedTarget);
        RunExtraction(job.Source, sink, settings, summary);
    } else {
        // Names made from the records: the single chain file (its name waits for whether the
        // source is compressed) or a file for every record, never two alike in one source.
        std::set<std::string> recordTargets;
        TRecordFilesSink sink([&](const TRecordInfo& record) {
            std::string target;
            if (!commandLine_.AllRecords) {
                target = ChainTargetOf(job, record.Decompressed);
            } else {
                const std::string id = EntryId(record);
                target = RecordTargetOf(job, id);
                for (int copy = 2; recordTargets.contains(target); ++copy) {
                    target = RecordTargetOf(job, id + "_" + std::to_string(copy));
                }
                recordTargets.insert(target);
            }
            ClaimTarget(target);
            claimed = target;
            return target;
        });
        RunExtraction(job.Source, sink, settings, summary);
    }
}

bool TBatch::RunSource(std::size_t index) {
    std::string sourceName = commandLine_.Sources[index];
    currentTarget_.clear();
    TRunSummary summary;
    try {
        const TSourceJob job = PlanJob(commandLine_, commandLine_.Sources[index]);
        sourceName = job.SourceName;
        currentStem_ = StemOf(job);
        if (progress_) progress_->BeginSource(index + 1, job.SourceName, SizeOf(job.Source));
        RunJob(job, summary);
        ReportPassedOver(sourceName, summary);
        return true;
    } catch (const EInOutError& error) {
        Report((error.Role() == frTarget ? sourceName + " -> " + currentTarget_ : sourceName) +
               ": " + error.what());
    } catch (const ETargetTaken& error) {
        Report(sourceName + " -> " + currentTarget_ + ": " + error.what());
    } catch (const std::bad_alloc&) {
        Report(sourceName + ": " + EOutOfMemory().what());
    } catch (const std::exception& error) {
        Report(sourceName + ": " + error.what());
    }
    ReportPassedOver(sourceName, summary);
    return false;
}

// Records of another layout must never go unnoticed.
void TBatch::ReportPassedOver(const std::string& sourceName, const TRunSummary& summary) {
    if (commandLine_.AllRecords && summary.Records > 0 && summary.PassedOverOrigins > 0) {
        Report(sourceName + ": " + std::to_string(summary.PassedOverOrigins) +
               " ORIGIN lines passed over (no start marker for this method)");
    }
}

void TBatch::Report(std::string_view line) {
    if (progress_) progress_->Clear();
    std::fprintf(errors_, "ravelind-extract: %.*s\n", static_cast<int>(line.size()), line.data());
}
