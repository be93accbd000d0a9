// A source's records, in batches of their header texts and chains.
#include "RecordStream.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "Errors.h"
#include "run/RecordSinks.h"

namespace {

// A chain of a record begun in a batch that is handed over before the record ended is copied
// into the next batch this many bytes at a time.
constexpr std::size_t kCarryBlock = std::size_t{1} << 16;
// A batch's chains are held in memory up to this many bytes, and move to its chain file beyond:
// chains in memory are held twice while they are copied into Python's bytes, those in the file
// only once, since its pages are given back behind the copy.
constexpr std::size_t kHeldBytes = 2 * kBatchBytes;

TFileHandle MakeChainFile() {
    TFileHandle chains(::memfd_create("ravelind-chains", MFD_CLOEXEC), frTarget);
    if (!chains.IsOpen()) ThrowSystemError(errno, frTarget);
    return chains;
}

// Every record's chain into the batch being filled, one after the other. One record longer than
// the batch's bytes is a batch of its own.
class TRecordFiller final : public TBatchFiller {
  public:
    explicit TRecordFiller(TBatchHandoff<TRecordBatch>& handoff) : handoff_(handoff) {}

    // A record cut short is marked; chains grown long move to the chain file after each read.
    void Prepare(TRunSettings& settings) override {
        settings.RecordCut = [this](const TRecordInfo& /*record*/) { MarkCut(); };
        settings.Progress = [this, progress = settings.Progress](std::uint64_t bytesRead) {
            progress(bytesRead);
            KeepShort();
        };
    }

    void BeginRecord(const TRecordInfo& record, const TOpenSource& /*source*/,
                     TChainWriter& writer) override {
        writer_ = &writer;
        if (batch_ == nullptr) {
            Begin(writer);
        } else if (batch_->Entries.size() >= limit_ || Position(writer) >= kBatchBytes) {
            Hand(writer);
            Begin(writer);
        }
        TRecordBatch::TEntry& entry = batch_->Entries.emplace_back();
        entry.Number = record.Number;
        entry.Layout = record.Layout;
        const std::array<std::string_view, TRecordBatch::btTexts> texts = {
            record.Id, record.Definition, record.Accession, record.EntryName, record.Database};
        for (std::size_t text = 0; text < texts.size(); ++text) {
            entry.Texts[text] = {batch_->Texts.size(), texts[text].size()};
            batch_->Texts.append(texts[text]);
        }
        entry.Offset = Position(writer);
        inRecord_ = true;
    }

    void EndRecord(TChainWriter& writer) override {
        TRecordBatch::TEntry& entry = batch_->Entries.back();
        entry.Size = Position(writer) - entry.Offset;
        inRecord_ = false;
    }

    // The record just ended was cut short by the next record's first line.
    void MarkCut() noexcept { batch_->Entries.back().Cut = true; }

    // The reader is about to wait for data: the records complete so far are handed over, and a
    // record begun goes on in the next batch.
    void HandOverReady() override {
        if (batch_ == nullptr || batch_->Entries.size() <= (inRecord_ ? 1U : 0U)) return;
        if (!inRecord_) {
            Hand(*writer_);
            return;
        }
        TChainWriter& writer = *writer_;
        writer.Flush();
        TRecordBatch::TEntry begun = batch_->Entries.back();
        batch_->Entries.pop_back();
        std::array<std::string, TRecordBatch::btTexts> texts;
        for (std::size_t text = 0; text < texts.size(); ++text) {
            texts[text] = batch_->Texts.substr(begun.Texts[text].Offset, begun.Texts[text].Size);
        }
        const std::size_t end = Position(writer);
        const TRecordBatch& from = *batch_;
        Hand(writer);
        Begin(writer);
        if (!from.InFile) {
            writer.Append({from.Letters.Bytes.get() + begun.Offset, end - begun.Offset});
        }
        std::unique_ptr<char[]> block(new char[kCarryBlock]);
        for (std::size_t at = begun.Offset; from.InFile && at < end;) {
            const ssize_t count = ::pread(from.Chains.Descriptor(), block.get(),
                                          std::min(kCarryBlock, end - at), static_cast<off_t>(at));
            if (count <= 0) ThrowSystemError(count < 0 ? errno : EIO, frTarget);
            writer.Append({block.get(), static_cast<std::size_t>(count)});
            at += static_cast<std::size_t>(count);
        }
        begun.Offset = 0;
        for (std::size_t text = 0; text < texts.size(); ++text) {
            begun.Texts[text] = {batch_->Texts.size(), texts[text].size()};
            batch_->Texts.append(texts[text]);
        }
        batch_->Entries.push_back(begun);
    }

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

    // Told after every read of the source: chains grown past what is held in memory move to the
    // chain file, and the rest of them is written there.
    void KeepShort() {
        if (batch_ == nullptr || batch_->InFile || writer_ == nullptr ||
            writer_->Position() < kHeldBytes) {
            return;
        }
        TChainWriter& writer = *writer_;
        std::string_view held(batch_->Letters.Bytes.get(), writer.Position());
        base_ = held.size();
        if (!batch_->Chains.IsOpen()) batch_->Chains = MakeChainFile();
        batch_->Chains.WriteAll(held);
        batch_->InFile = true;
        writer.EndCollecting();
        batch_->Letters = {};
        writer.Attach(batch_->Chains);
    }

  private:
    // Where the writer stands in the batch's chains.
    std::size_t Position(const TChainWriter& writer) const noexcept {
        return base_ + writer.Position();
    }

    void Begin(TChainWriter& writer) {
        batch_ = &handoff_.Empty();
        batch_->Entries.clear();
        batch_->Texts.clear();
        batch_->Bytes = 0;
        // The chains are written over the last batch's, where the writer commits them, in
        // memory already mapped, which saves the kernel clearing new pages and a copy; a chain
        // file that took a long chain is emptied, so that it does not keep the memory.
        if (batch_->InFile) {
            const int chains = batch_->Chains.Descriptor();
            if (::ftruncate(chains, 0) != 0 || ::lseek(chains, 0, SEEK_SET) != 0) {
                ThrowSystemError(errno, frTarget);
            }
            batch_->InFile = false;
        }
        base_ = 0;
        // Room for every batch of short chains at once: its pages are only taken as they are
        // written, and no chain is moved as the memory grows.
        batch_->Letters.Grow(kHeldBytes, 0);
        writer.CollectInto(batch_->Letters);
    }

    void Hand(TChainWriter& writer) {
        writer.Flush();
        batch_->Bytes = Position(writer);
        if (!batch_->Entries.empty()) {
            handoff_.Fill();
            limit_ = std::min(2 * limit_, kBatchItems);
        }
        batch_ = nullptr;
    }

    TBatchHandoff<TRecordBatch>& handoff_;
    TRecordBatch* batch_ = nullptr;
    TChainWriter* writer_ = nullptr;  // the run's, once a record has begun
    std::size_t limit_ = 1;           // records in the batch being filled
    std::size_t base_ = 0;            // bytes of the batch's chains before the writer's first
    bool inRecord_ = false;
};

}  // namespace

TRecordStream::TRecordStream(TRunFile source, TRunSettings settings, TFileHandle held,
                             TBeforeWait* beforeWait)
    : batches_(std::move(source), std::move(settings), std::move(held), beforeWait,
               [](TBatchHandoff<TRecordBatch>& handoff) -> std::unique_ptr<TBatchFiller> {
                   return std::make_unique<TRecordFiller>(handoff);
               }) {}

TRecordStream::~TRecordStream() {
    for (const TMapping& mapping : mappings_) {
        if (mapping.Address != nullptr) ::munmap(mapping.Address, mapping.Size);
    }
}

// The size a chain file is mapped at: that of two batches, enough for every batch of short
// chains; a longer one is mapped as it is long and let go after it.
constexpr std::size_t kMappedSize = 2 * kBatchBytes;

void TRecordStream::Unmap() noexcept {
    mapped_ = nullptr;
    for (TMapping& mapping : mappings_) {
        if (mapping.Batch == batch_ && mapping.Size > kMappedSize) {
            ::munmap(mapping.Address, mapping.Size);
            mapping = {};
        }
    }
}

void TRecordStream::Map() {
    TMapping* mapping = mappings_.data();
    for (TMapping& candidate : mappings_) {
        if (candidate.Batch == batch_ || candidate.Batch == nullptr) {
            mapping = &candidate;
            if (candidate.Batch == batch_) break;
        }
    }
    if (mapping->Batch != batch_ || mapping->Size < batch_->Bytes) {
        if (mapping->Address != nullptr) ::munmap(mapping->Address, mapping->Size);
        *mapping = {};
        // The pages of short chains are read at once; those of a long one come as it is copied,
        // and go again behind the copy.
        const std::size_t size = std::max(batch_->Bytes, kMappedSize);
        const int populate = batch_->Bytes <= kMappedSize ? MAP_POPULATE : 0;
        void* address =
            ::mmap(nullptr, size, PROT_READ, MAP_SHARED | populate, batch_->Chains.Descriptor(), 0);
        if (address == MAP_FAILED) ThrowSystemError(errno, frTarget);
        *mapping = {batch_, address, size};
    }
    mapped_ = static_cast<const char*>(mapping->Address);
}

void TRecordStream::Forget(std::string_view copied) noexcept {
    if (!batch_->InFile) return;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = static_cast<std::size_t>(copied.data() - mapped_);
    const std::size_t first = (begin + page - 1) / page * page;
    const std::size_t last = (begin + copied.size()) / page * page;
    if (last > first) {
        ::fallocate(batch_->Chains.Descriptor(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                    static_cast<off_t>(first), static_cast<off_t>(last - first));
    }
}

bool TRecordStream::NextAtHand(const TRecordFields*& fields, std::string_view& chain) noexcept {
    if (batch_ == nullptr || entry_ == batch_->Entries.size()) return false;
    const TRecordBatch::TEntry& entry = batch_->Entries[entry_++];
    const auto text = [&](TRecordBatch::TText which) {
        return std::string_view(batch_->Texts)
            .substr(entry.Texts[which].Offset, entry.Texts[which].Size);
    };
    fields_ = {entry.Number,
               text(TRecordBatch::btId),
               text(TRecordBatch::btDefinition),
               entry.Layout,
               text(TRecordBatch::btAccession),
               text(TRecordBatch::btEntryName),
               text(TRecordBatch::btDatabase),
               entry.Cut};
    fields = &fields_;
    chain = {mapped_ + entry.Offset, entry.Size};
    if (entry.Size == 0) chain = {};
    return true;
}

TBatchNext TRecordStream::Next(std::chrono::milliseconds patience, const TRecordFields*& fields,
                               std::string_view& chain) {
    while (true) {
        if (NextAtHand(fields, chain)) return bnItem;
        if (batch_ != nullptr) Unmap();
        bool waiting = false;
        batch_ = batches_.Next(patience, waiting);
        if (waiting) return bnWaiting;
        if (batch_ == nullptr) return bnEnd;
        entry_ = 0;
        mapped_ = batch_->Letters.Bytes.get();
        if (batch_->InFile) {
            try {
                Map();
            } catch (...) {
                batch_ = nullptr;
                batches_.Release();
                throw;
            }
        }
    }
}
