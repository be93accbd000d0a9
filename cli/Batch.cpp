// Running a batch of sources and reporting their failures.
#include "Batch.h"

#include <exception>
#include <new>
#include <set>
#include <stdexcept>
#include <string>

#include "Errors.h"

namespace {

// A record's target is a file that an earlier source of the batch wrote.
class ETargetTaken : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The size of a regular file, for the progress line.
std::optional<std::uint64_t> SizeOf(const TRunFile& source) {
    const std::optional<TFileIdentity> identity = IdentityOfFile(source);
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
            Report(commandLine_.Sources.back() + " -> " + currentTarget_ + ": " + error.what());
            allSucceeded = false;
        }
    }
    if (progress_) progress_->Clear();
    return allSucceeded;
}

std::string TBatch::IdOf(const TSourceJob& job, const TRecordInfo& record) {
    return record.Id.empty() ? StemOf(job) + "_" + std::to_string(record.Number)
                             : std::string(record.Id);
}

std::string TBatch::ClaimTarget(std::string target) {
    currentTarget_ = target;
    if (const std::string* writer = written_.WriterOf(target)) {
        throw ETargetTaken("already written from " + *writer + " in this batch; not replaced");
    }
    return target;
}

bool TBatch::RunSource(std::size_t index) {
    std::string sourceName = commandLine_.Sources[index];
    try {
        const TSourceJob job = PlanJob(commandLine_, commandLine_.Sources[index]);
        sourceName = job.SourceName;
        if (progress_) progress_->BeginSource(index + 1, job.SourceName, SizeOf(job.Source));

        const bool sharesFasta = commandLine_.Fasta && commandLine_.Output.has_value();
        if (sharesFasta && !sharedFasta_) {
            sharedFasta_.emplace(*job.Target, commandLine_.Width,
                                 [](const TRecordInfo&) { return std::string(); });
        }
        // The target of a chain or FASTA file that does not depend on the records is known, and
        // checked, before the run: --output, standard output, or the source's FASTA file.
        std::optional<TRunFile> fixedTarget = job.Target;
        if (commandLine_.Fasta && !fixedTarget) fixedTarget = FastaTargetOf(job);
        currentTarget_ = job.Target    ? job.TargetName
                         : fixedTarget ? std::get<std::string>(*fixedTarget)
                                       : std::string();
        if (fixedTarget && !sharesFasta) {
            if (const std::string* writer = written_.WriterOf(*fixedTarget)) {
                Report(job.SourceName + " -> " + currentTarget_ + ": already written from " +
                       *writer + " in this batch; not replaced");
                return false;
            }
        }
        std::optional<TRunFile> openedTarget = fixedTarget;

        TRunSettings settings;
        settings.Method = commandLine_.Method;
        settings.Parameters = commandLine_.Parameters;
        settings.AllRecords = commandLine_.AllRecords;
        settings.Decompress = true;
        settings.TargetOpened = [&] {
            if (!sharesFasta && openedTarget) written_.Add(*openedTarget, job.SourceName);
        };
        if (progress_) {
            settings.Progress = [this](std::uint64_t bytesRead) { progress_->Update(bytesRead); };
        }

        // Names made from the records: the single chain file (its name waits for whether the
        // source is compressed) or a file for every record, never two alike in one source.
        std::set<std::string> recordTargets;
        auto nameRecord = [&](const TRecordInfo& record) {
            std::string target;
            if (!commandLine_.AllRecords) {
                target = ChainTargetOf(job, record.Decompressed);
            } else {
                const std::string id = IdOf(job, record);
                target = RecordTargetOf(job, id);
                for (int copy = 2; recordTargets.contains(target); ++copy) {
                    target = RecordTargetOf(job, id + "_" + std::to_string(copy));
                }
                recordTargets.insert(target);
            }
            openedTarget = ClaimTarget(target);
            return target;
        };
        const auto entryId = [&job](const TRecordInfo& record) { return IdOf(job, record); };

        std::optional<TChainFileSink> chainSink;
        std::optional<TRecordFilesSink> recordSink;
        std::optional<TFastaSink> fastaSink;
        TRecordSink* sink = nullptr;
        if (sharesFasta) {
            sharedFasta_->SetIdOf(entryId);
            sink = &*sharedFasta_;
        } else if (commandLine_.Fasta) {
            sink = &fastaSink.emplace(*fixedTarget, commandLine_.Width, entryId);
        } else if (fixedTarget) {
            sink = &chainSink.emplace(*fixedTarget);
        } else {
            sink = &recordSink.emplace(nameRecord);
        }

        TRunSummary summary;
        bool succeeded = false;
        try {
            RunExtraction(job.Source, *sink, settings, summary);
            if (fastaSink) fastaSink->Close();
            succeeded = true;
        } catch (const EInOutError& error) {
            Report((error.Role() == frTarget ? job.SourceName + " -> " + currentTarget_ + ": "
                                             : job.SourceName + ": ") +
                   error.what());
        } catch (const ETargetTaken& error) {
            Report(job.SourceName + " -> " + currentTarget_ + ": " + error.what());
        } catch (const std::bad_alloc&) {
            Report(job.SourceName + ": " + EOutOfMemory().what());
        } catch (const std::exception& error) {
            Report(job.SourceName + ": " + error.what());
        }
        if (!succeeded && fastaSink) {
            // What was written up to the error stays; the run's error is the one to report.
            try {
                fastaSink->Close();
            } catch (const EInOutError&) {
            }
        }
        // Records of another layout must never go unnoticed.
        if (commandLine_.AllRecords && summary.Records > 0 && summary.PassedOverOrigins > 0) {
            Report(job.SourceName + ": " + std::to_string(summary.PassedOverOrigins) +
                   " ORIGIN lines passed over (no start marker for this method)");
        }
        return succeeded;
    } catch (const std::bad_alloc&) {
        Report(sourceName + ": " + EOutOfMemory().what());
    } catch (const std::exception& error) {
        Report(sourceName + ": " + error.what());
    }
    return false;
}

void TBatch::Report(std::string_view line) {
    if (progress_) progress_->Clear();
    std::fprintf(errors_, "ravelind-extract: %.*s\n", static_cast<int>(line.size()), line.data());
}
