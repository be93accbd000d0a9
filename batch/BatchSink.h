// The sink a source of a batch runs into: names for records without an identifier, and the
// batch's rule that no source replaces what another one wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "BatchInputs.h"
#include "BatchRequest.h"
#include "SourceJob.h"
#include "WrittenTargets.h"
#include "run/RecordSinks.h"

// A record's target is a file that an earlier source of the batch wrote.
class ETargetTaken : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Hands the job's records to `sink`, each named by EntryIdOf. Before a record begins, its target
// (TargetOf) is named in `targetName` for the messages and, unless the job shares the FASTA file
// of every source, checked: a file that another source wrote is refused with ETargetTaken, and so
// is a record's file that is an input of the batch (`inputs`), which no plan could name before its
// record was read. Once the record has begun, the target is taken as this source's, and
// `targetsWritten` is set. A FASTA entry the sink refuses (EEntryRefused) is told to `refused` with
// the record's identifier, and the run goes on with the next record (or, for one cut short by the
// end of its source, ends with its error).
class TBatchSink final : public TRecordSink {
  public:
    TBatchSink(const TBatchRequest& request, const TBatchInputs& inputs, const TSourceJob& job,
               TRecordSink& sink, TWrittenTargets& written, std::string& targetName,
               bool& targetsWritten, std::function<void(const std::string& id)> refused)
        : request_(request),
          inputs_(inputs),
          job_(job),
          sink_(sink),
          written_(written),
          targetName_(targetName),
          targetsWritten_(targetsWritten),
          refused_(std::move(refused)) {}

    std::size_t WriterRoom(std::size_t largestRoom) const override {
        return sink_.WriterRoom(largestRoom);
    }
    void BeginRecord(const TRecordInfo& record, const TOpenSource& source,
                     TChainWriter& writer) override;
    void EndRecord(TChainWriter& writer) override;
    void EndCutShort(TChainWriter& writer) override;
    void EndSource(TChainWriter& writer) override { sink_.EndSource(writer); }
    void EndAfterError(TChainWriter& writer) noexcept override { sink_.EndAfterError(writer); }
    void EndAfterInterruption() noexcept override { sink_.EndAfterInterruption(); }
    bool TakesFeaturesAsRead() const noexcept override { return sink_.TakesFeaturesAsRead(); }
    void TakeFeature(const TRecordInfo& record, const TOpenSource& source, TChainWriter& writer,
                     const TFeature& feature, std::uint64_t number) override;

  private:
    // The record's target, named in targetName_ and checked; the record's identifier in id_.
    TRunFile Admit(const TRecordInfo& record, const TOpenSource& source);
    // The target has taken a record.
    void Taken(const TRunFile& target);
    bool Checked() const noexcept {
        return job_.Sink != skSharedFasta && job_.Sink != skSharedFeatures;
    }

    const TBatchRequest& request_;
    const TBatchInputs& inputs_;
    const TSourceJob& job_;
    TRecordSink& sink_;
    TWrittenTargets& written_;
    std::string& targetName_;
    bool& targetsWritten_;
    std::function<void(const std::string& id)> refused_;
    std::string id_;  // the running record's identifier
    // The record whose features were taken last: its number and identifier.
    std::uint64_t admitted_ = 0;
    std::string admittedId_;
};
