// The batch's checks around each record of a source.
#include "BatchSink.h"

#include <optional>

void TBatchSink::BeginRecord(const TRecordInfo& record, const TOpenSource& source,
                             TChainWriter& writer) {
    id_ = EntryIdOf(job_, record);
    TRecordInfo named = record;
    named.Id = id_;
    const TRunFile target = TargetOf(job_, named, source.Decompressed, written_);
    targetName_ = TargetNameOf(target);
    // The shared FASTA file takes the entries of every source, by design.
    const bool checked = job_.Sink != skSharedFasta;
    if (checked) {
        const std::optional<std::size_t> writtenBy = written_.WriterOf(target);
        if (writtenBy && *writtenBy != job_.Index) {
            throw ETargetTaken("already written from " +
                               SourceNameOf(commandLine_.Sources[*writtenBy]) +
                               " in this batch; not replaced");
        }
    }
    sink_.BeginRecord(named, source, writer);
    if (checked) written_.Add(target, job_.Index);
}
