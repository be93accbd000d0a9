// The batch's checks around each record of a source.
#include "BatchSink.h"

#include <optional>

#include "Translation.h"

TRunFile TBatchSink::Admit(const TRecordInfo& record, const TOpenSource& source) {
    id_ = EntryIdOf(job_, record);
    TRecordInfo named = record;
    named.Id = id_;
    TRunFile target = TargetOf(job_, named, source.Decompressed, written_);
    targetName_ = TargetNameOf(target);
    // The shared FASTA file takes the entries of every source, by design.
    if (Checked()) {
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
    return target;
}

void TBatchSink::Taken(const TRunFile& target) {
    targetsWritten_ = true;
    if (Checked()) written_.Add(target, job_.Index);
}

void TBatchSink::BeginRecord(const TRecordInfo& record, const TOpenSource& source,
                             TChainWriter& writer) {
    const TRunFile target = Admit(record, source);
    TRecordInfo named = record;
    named.Id = id_;
    sink_.BeginRecord(named, source, writer);
    Taken(target);
}

void TBatchSink::TakeFeature(const TRecordInfo& record, const TOpenSource& source,
                             TChainWriter& writer, const TFeature& feature, std::uint64_t number) {
    // A record's target is looked at once, at its first feature. A record without a sequence
    // section is not counted: the next one has its number.
    std::optional<TRunFile> target;
    if (record.Number != admitted_ || record.Id != admittedId_) {
        target = Admit(record, source);
        admitted_ = record.Number;
        admittedId_ = record.Id;
    }
    TRecordInfo named = record;
    named.Id = id_;
    sink_.TakeFeature(named, source, writer, feature, number);
    if (target) Taken(*target);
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
