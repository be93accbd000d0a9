// The batch's checks around each record of a source.
#include "BatchSink.h"

#include <optional>

#include "Translation.h"

void TBatchSink::BeginRecord(const TRecordInfo& record, const TOpenSource& source,
                             TChainWriter& writer) {
    id_ = EntryIdOf(job_, record);
    TRecordInfo named = record;
    named.Id = id_;
    const TRunFile target = TargetOf(job_, named, source.Decompressed, written_);
    targetName_ = TargetNameOf(target);
    // The shared FASTA file takes the entries of every source, by design.
    const bool checked = job_.Sink != skSharedFasta && job_.Sink != skSharedFeatures;
    if (checked) {
        const std::optional<std::size_t> writtenBy = written_.WriterOf(target);
        if (writtenBy && *writtenBy != job_.Index) {
            throw ETargetTaken(Format(_("already written from %s in this batch; not replaced"),
                                      {SourceNameOf(request_.Sources[*writtenBy])}));
        }
        if (job_.Sink == skRecordFiles && !writtenBy) {
            if (const auto reached = inputs_.Reached(target))
                throw ETargetTaken(ClashText(*reached));
        }
    }
    sink_.BeginRecord(named, source, writer);
    targetsWritten_ = true;
    if (checked) written_.Add(target, job_.Index);
}

void TBatchSink::EndRecord(TChainWriter& writer) {
    try {
        sink_.EndRecord(writer);
    } catch (const EEntryRefused&) {
        refused_(id_);
    }
}

void TBatchSink::EndCutShort(TChainWriter& writer) {
    try {
        sink_.EndCutShort(writer);
    } catch (const EEntryRefused&) {
        refused_(id_);
    }
}
