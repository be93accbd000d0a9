// Reading a source's records on a thread of their own, and handing them over in batches.
#include "RecordStream.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "Errors.h"
#include "run/RecordSinks.h"

namespace {

// A batch is handed over when it holds this many records or bytes of chains, whichever comes
// first, or when the source ends: a handover costs a wait on each side, so one a record would
// cost more than reading it; one record longer than that is a batch of its own.
constexpr std::size_t kBatchRecords = 4096;
constexpr std::size_t kBatchBytes = std::size_t{4} << 20;

TFileHandle MakeChainFile() {
    TFileHandle chains(::memfd_create("ravelind-chains", MFD_CLOEXEC), frTarget);
    if (!chains.IsOpen()) ThrowSystemError(errno, frTarget);
    return chains;
}

// Every record's chain into the batch being filled, one after the other.
class TBatchSink final : public TRecordSink {
  public:
    explicit TBatchSink(TBatchHandoff& handoff) : handoff_(handoff) {}

    void BeginRecord(const TRecordInfo& record, const TOpenSource& /*source*/,
                     TChainWriter& writer) override {
        if (batch_ == nullptr) {
            Begin(writer);
        } else if (batch_->Entries.size() >= kBatchRecords || writer.Position() >= kBatchBytes) {
            Hand(writer);
            Begin(writer);
        }
        TRecordBatch::TEntry& entry = batch_->Entries.emplace_back();
        entry.Fields.Number = record.Number;
        entry.Fields.Id.assign(record.Id);
        entry.Fields.Definition.assign(record.Definition);
        entry.Fields.Layout = record.Layout;
        entry.Fields.Accession.assign(record.Accession);
        entry.Offset = writer.Position();
        inRecord_ = true;
    }

    void EndRecord(TChainWriter& writer) override {
        TRecordBatch::TEntry& entry = batch_->Entries.back();
        entry.Size = writer.Position() - entry.Offset;
        inRecord_ = false;
    }

    // The record just ended was cut short by the next record's first line.
    void MarkCut() noexcept { batch_->Entries.back().Fields.Cut = true; }

    void EndSource(TChainWriter& writer) override {
        if (batch_ != nullptr) Hand(writer);
    }

    // The records completed before the error are handed over; the one cut short is not.
    void EndAfterError(TChainWriter& writer) noexcept override {
        if (batch_ == nullptr) return;
        if (inRecord_) batch_->Entries.pop_back();
        try {
            Hand(writer);
        } catch (...) {
            // The error that ended the run is the one to report; the batch goes unread.
        }
    }

    // Nothing of a stopped run is handed over; no file was written to remove.
    void EndAfterInterruption() noexcept override {}

  private:
    void Begin(TChainWriter& writer) {
        batch_ = &handoff_.Empty();
        batch_->Entries.clear();
        batch_->Bytes = 0;
        if (!batch_->Chains.IsOpen()) batch_->Chains = MakeChainFile();
        // The chains are written over the last batch's, on pages the file already has, which
        // saves the kernel clearing new ones; only a file grown past two batches (a long chain)
        // is emptied, so that it does not keep the memory.
        const int chains = batch_->Chains.Descriptor();
        if (batch_->Written > 2 * kBatchBytes) {
            if (::ftruncate(chains, 0) != 0) ThrowSystemError(errno, frTarget);
            batch_->Written = 0;
        }
        if (::lseek(chains, 0, SEEK_SET) != 0) ThrowSystemError(errno, frTarget);
        writer.Attach(batch_->Chains);
    }

    void Hand(TChainWriter& writer) {
        writer.Flush();
        batch_->Bytes = writer.Position();
        batch_->Written = std::max(batch_->Written, batch_->Bytes);
        if (!batch_->Entries.empty()) handoff_.Fill();
        batch_ = nullptr;
    }

    TBatchHandoff& handoff_;
    TRecordBatch* batch_ = nullptr;
    bool inRecord_ = false;
};

}  // namespace

TBatchHandoff::TBatchHandoff() = default;

TRecordBatch& TBatchHandoff::Empty() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !filled_[filling_] || stopRequested_; });
    if (stopRequested_) throw EStopped();
    return batches_[filling_];
}

void TBatchHandoff::Fill() {
    const std::lock_guard lock(mutex_);
    filled_[filling_] = true;
    filling_ ^= 1;
    changed_.notify_all();
}

void TBatchHandoff::Finish(std::exception_ptr error, const TRunSummary& summary) noexcept {
    const std::lock_guard lock(mutex_);
    error_ = std::move(error);
    summary_ = summary;
    finished_ = true;
    changed_.notify_all();
}

bool TBatchHandoff::StopRequested() const noexcept {
    const std::lock_guard lock(mutex_);
    return stopRequested_;
}

const TRecordBatch* TBatchHandoff::Take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return filled_[reading_] || finished_; });
    return filled_[reading_] ? &batches_[reading_] : nullptr;
}

void TBatchHandoff::Release() noexcept {
    const std::lock_guard lock(mutex_);
    filled_[reading_] = false;
    reading_ ^= 1;
    changed_.notify_all();
}

void TBatchHandoff::RequestStop() noexcept {
    const std::lock_guard lock(mutex_);
    stopRequested_ = true;
    changed_.notify_all();
}

TRecordStream::TRecordStream(TRunFile source, TRunSettings settings)
    : shared_(std::make_shared<TShared>()) {
    // The progress after every read is where a run notices that nobody wants its records.
    settings.Progress = [shared = shared_.get()](std::uint64_t /*bytesRead*/) {
        if (shared->Handoff.StopRequested()) throw EStopped();
    };
    reader_ =
        std::thread([shared = shared_, source = std::move(source), settings = std::move(settings)] {
            TRunSummary summary;
            try {
                TBatchSink sink(shared->Handoff);
                TRunSettings marking = settings;
                marking.RecordCut = [&sink](const TRecordInfo& /*record*/) { sink.MarkCut(); };
                RunExtraction(source, sink, marking, summary);
                shared->Handoff.Finish(nullptr, summary);
            } catch (const EStopped&) {
                shared->Handoff.Finish(nullptr, summary);
            } catch (...) {
                shared->Handoff.Finish(std::current_exception(), summary);
            }
        });
}

TRecordStream::~TRecordStream() {
    Unmap();
    shared_->Handoff.RequestStop();
    reader_.detach();
}

void TRecordStream::Unmap() noexcept {
    if (mapped_ != nullptr) ::munmap(mapped_, mappedSize_);
    mapped_ = nullptr;
    mappedSize_ = 0;
}

bool TRecordStream::Next(const TRecordFields*& fields, std::string_view& chain) {
    while (true) {
        if (batch_ != nullptr && entry_ < batch_->Entries.size()) {
            const TRecordBatch::TEntry& entry = batch_->Entries[entry_++];
            fields = &entry.Fields;
            chain = {static_cast<const char*>(mapped_) + entry.Offset, entry.Size};
            if (entry.Size == 0) chain = {};
            return true;
        }
        if (batch_ != nullptr) {
            Unmap();
            batch_ = nullptr;
            shared_->Handoff.Release();
        }
        batch_ = shared_->Handoff.Take();
        if (batch_ == nullptr) {
            if (const std::exception_ptr error = shared_->Handoff.Error()) {
                std::rethrow_exception(error);
            }
            return false;
        }
        entry_ = 0;
        if (batch_->Bytes > 0) {
            void* mapped = ::mmap(nullptr, batch_->Bytes, PROT_READ, MAP_SHARED | MAP_POPULATE,
                                  batch_->Chains.Descriptor(), 0);
            if (mapped == MAP_FAILED) {
                batch_ = nullptr;
                shared_->Handoff.Release();
                ThrowSystemError(errno, frTarget);
            }
            mapped_ = mapped;
            mappedSize_ = batch_->Bytes;
        }
    }
}
