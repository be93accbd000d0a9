// The chunks of a gzip member: taken from the input in order, decoded on threads, joined on the
// caller's thread, with zlib where a chunk's own decode cannot be used.
#include "io/ParallelGzipInflater.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <zlib.h>

#include "Errors.h"
#include "io/DeflateBlockFinder.h"
#include "io/DeflateDecoder.h"
#include "io/GzipHeader.h"
#include "io/StageThreads.h"
#include "io/ZlibMemory.h"

#if defined(RAVELIND_HAVE_ISAL)
#include <isa-l/crc.h>
#endif

namespace {

constexpr std::size_t kWindow = TDecodedChunk::kWindow;
constexpr std::size_t kTrailer = 8;
constexpr std::size_t kFallbackOutput = std::size_t{256} << 10;

std::uint32_t Crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t size) noexcept {
#if defined(RAVELIND_HAVE_ISAL)
    return crc32_gzip_refl(crc, bytes, size);
#else
    while (size > 0) {
        const auto part = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc = static_cast<std::uint32_t>(::crc32(crc, bytes, part));
        bytes += part;
        size -= part;
    }
    return crc;
#endif
}

std::uint32_t CombineCrc(std::uint32_t crc, std::uint32_t next, std::size_t size) noexcept {
    return static_cast<std::uint32_t>(crc32_combine(crc, next, static_cast<z_off_t>(size)));
}

// A chunk's way from the input to the caller.
enum TChunkStage {
    csFilling,    // taking its bytes
    csDecoding,   // handed to the threads
    csResolving,  // its output joined: the markers being resolved on a thread
    csPassed,     // delivered, or left to zlib
};

struct TChunk {
    explicit TChunk(const TParallelGzipLayout& layout)
        : Input(new unsigned char[layout.Chunk + layout.Overlap + TDeflateDecoder::kInputPadding]),
          Output(layout.Output),
          Window(new unsigned char[kWindow]) {}

    std::unique_ptr<unsigned char[]> Input;
    std::uint64_t Offset = 0;  // of its first byte in the member's deflate data
    std::size_t Own = 0;       // its own bytes
    std::size_t Held = 0;      // its own bytes and those of the next chunk's that follow them
    bool Last = false;         // the data ends with its own bytes
    TChunkStage Stage = csFilling;
    // Written by the thread that decodes it, read once Done is set (under the mutex).
    bool Done = false;
    bool Found = false;
    std::uint64_t Start = 0;  // the bit of the deflate data where its decode began
    TDecodedChunk Output;
    std::uint32_t BytesCrc = 0;  // of Output.Bytes()
    // For the resolution: the 32 KiB before the chunk, and what it makes, once Resolved.
    std::unique_ptr<unsigned char[]> Window;
    bool Resolved = false;
    std::span<const unsigned char> Symbols;
    std::uint32_t SymbolsCrc = 0;
};

class TParallelGzipInflater final : public TInflater {
  public:
    TParallelGzipInflater(unsigned threads, const TParallelGzipLayout& layout,
                          std::unique_ptr<TInflater> oneThread, TParallelGzipCounts* counts)
        : threads_(threads),
          layout_(layout),
          oneThread_(std::move(oneThread)),
          counts_(counts),
          mode_(layout.Least == 0 ? imCollecting : imOneThread) {
        UseRunMemory(stream_);
    }
    ~TParallelGzipInflater() override {
        StopWorkers();
        if (streamMade_) inflateEnd(&stream_);
    }
    TParallelGzipInflater(const TParallelGzipInflater&) = delete;
    TParallelGzipInflater& operator=(const TParallelGzipInflater&) = delete;

    void Inflate(std::string_view& input, std::span<char>& output) override;
    bool AtMemberEnd() const noexcept override {
        if (mode_ == imOneThread) return oneThread_->AtMemberEnd();
        return mode_ == imAfter && (!handedOver_ || oneThread_->AtMemberEnd());
    }
    std::string_view TakeBack() noexcept override { return std::exchange(back_, {}); }
    bool WantsInput() const noexcept override {
        return mode_ == imParallel && !inputEnded_ && headRest_.empty() &&
               (count_ < chunks_.size() ||
                chunks_[(oldest_ + count_ - 1) % chunks_.size()].Stage == csFilling);
    }
    void InputSize(std::uint64_t size) noexcept override {
        if (layout_.Least > 0 && size >= layout_.Least) mode_ = imCollecting;
        // No more threads and chunks than the file has chunks.
        const std::uint64_t chunks = size / layout_.Chunk + 1;
        if (chunks < threads_) threads_ = static_cast<unsigned>(chunks);
    }
    void InputEnded() noexcept override {
        ended_ = true;
        if (mode_ == imOneThread || (mode_ == imAfter && handedOver_)) oneThread_->InputEnded();
    }

  private:
    enum TMode { imCollecting, imOneThread, imParallel, imAfter };
    enum TJoin { jnResults, jnZlib, jnTrailer, jnDone };
    enum TStep { spProgress, spNeedInput };

    void Collect(std::string_view& input);
    void GiveUp() noexcept;
    // Begins the chunks with `deflate`, the member's data after its header.
    void Start(std::string_view deflate);
    void InflateParallel(std::string_view& input, std::span<char>& output);

    // Input side.
    void Take(std::string_view& input);
    bool NewChunk();
    void Submit(TChunk& chunk);
    void EndInput();
    TChunk& At(std::size_t index) noexcept { return chunks_[(oldest_ + index) % chunks_.size()]; }
    TChunk& Newest() noexcept { return At(count_ - 1); }
    // The bytes held from `offset` on, as far as one chunk holds them.
    std::span<const unsigned char> HeldAt(std::uint64_t offset) noexcept;
    std::uint64_t HeldEnd() noexcept { return count_ == 0 ? 0 : Newest().Offset + Newest().Held; }

    // Joining side.
    TStep Join();
    TStep JoinResults();
    // Joins the chunk whose decode is done, if it begins where the output has come to and its
    // markers are sound; it is resolved and delivered from then on.
    bool JoinChunk(TChunk& chunk);
    TStep JoinZlib();
    TStep JoinTrailer();
    void StartZlib();
    // Waits for the chunk's decode, or its resolution, or does it on this thread where no thread
    // has taken it yet.
    void WaitDone(TChunk& chunk, bool needed = true);
    void WaitResolved(TChunk& chunk);
    static void Resolve(TChunk& chunk) noexcept;
    // Gives back the chunks passed whose bytes lie before `needed`, all but the newest.
    void Release(std::uint64_t needed);
    // The first byte that the joining still needs.
    std::uint64_t Needed() const noexcept {
        if (join_ == jnTrailer) return trailerAt_;
        return join_ == jnZlib && streamActive_ ? feed_ : bit_ / 8;
    }
    // Takes `bytes` into the window that the next chunk's markers refer to.
    void Slide(const unsigned char* bytes, std::size_t size) noexcept;
    void Emit(const unsigned char* bytes, std::size_t size, std::uint32_t crc) noexcept;
    void Deliver(std::span<char>& output);
    bool Delivered() const noexcept { return delivering_.empty() && pieces_[0].empty(); }

    void Work() noexcept;
    static void DecodeChunk(TChunk& chunk, TDeflateDecoder& decoder,
                            TDeflateBlockFinder& finder) noexcept;
    void StopWorkers() noexcept;

    unsigned threads_;
    TParallelGzipLayout layout_;
    std::unique_ptr<TInflater> oneThread_;
    TParallelGzipCounts* counts_;
    TMode mode_;
    std::string head_;           // the data taken while collecting
    std::string_view headRest_;  // what of it the chunks have not taken yet
    std::string_view back_;
    std::string after_;  // what followed the member, given back
    bool handedOver_ = false;
    bool ended_ = false;       // told that the input has ended
    bool inputEnded_ = false;  // and the chunks know it

    std::vector<TChunk> chunks_;
    std::size_t oldest_ = 0;
    std::size_t count_ = 0;
    std::deque<TChunk*> delivering_;  // joined, in order, the first one being delivered

    TJoin join_ = jnResults;
    std::uint64_t bit_ = 0;   // where the joined output's deflate data has come to
    std::uint64_t feed_ = 0;  // zlib's next input byte
    std::uint64_t trailerAt_ = 0;
    std::unique_ptr<unsigned char[]> window_;  // the last 32 KiB joined, right-aligned
    std::size_t windowSize_ = 0;
    std::unique_ptr<unsigned char[]> zlibOutput_;
    std::uint32_t crc_ = 0;     // of the output delivered
    std::uint64_t length_ = 0;  // of the output joined
    std::string_view pieces_[2];
    bool piecesTaken_ = false;    // the first chunk's pieces are being delivered
    std::exception_ptr failure_;  // raised once the output before it is delivered
    z_stream stream_{};
    bool streamMade_ = false;
    bool streamActive_ = false;

    std::unique_ptr<TDeflateDecoder> ownDecoder_;  // for the chunks decoded on this thread
    std::unique_ptr<TDeflateBlockFinder> ownFinder_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    // Under mutex_: chunks handed over and not taken, resolutions before decodes.
    std::deque<TChunk*> decodes_;
    std::deque<TChunk*> resolutions_;
    bool stop_ = false;
};

void TParallelGzipInflater::Inflate(std::string_view& input, std::span<char>& output) {
    switch (mode_) {
        case imCollecting:
            Collect(input);
            if (mode_ == imParallel) InflateParallel(input, output);
            return;
        case imOneThread:
            oneThread_->Inflate(input, output);
            return;
        case imParallel:
            InflateParallel(input, output);
            return;
        case imAfter:
            if (input.empty() && !handedOver_) return;
            if (!handedOver_ && ended_) oneThread_->InputEnded();
            handedOver_ = true;
            oneThread_->Inflate(input, output);
            return;
    }
}

void TParallelGzipInflater::Collect(std::string_view& input) {
    // All of it: what is given back must be all that was taken.
    head_.append(input);
    input = {};
    try {
        TGzipHeader header;
        std::string_view rest = head_;
        if (!header.Take(rest)) {
            // A header longer than a chunk (a long name or comment) is not worth threads.
            if (ended_ || head_.size() > layout_.Chunk) GiveUp();
            return;
        }
        Start(rest);
    } catch (const EDecompressionError&) {
        // One thread reads the header again and says so itself.
        GiveUp();
    } catch (const std::bad_alloc&) {
        GiveUp();
    } catch (const std::system_error&) {
        GiveUp();
    }
}

void TParallelGzipInflater::GiveUp() noexcept {
    StopWorkers();
    chunks_.clear();
    mode_ = imOneThread;
    back_ = head_;
    if (ended_) oneThread_->InputEnded();
}

void TParallelGzipInflater::Start(std::string_view deflate) {
    headRest_ = deflate;
    window_.reset(new unsigned char[kWindow]);
    ownDecoder_ = std::make_unique<TDeflateDecoder>();
    ownFinder_ = std::make_unique<TDeflateBlockFinder>();
    zlibOutput_.reset(new unsigned char[kFallbackOutput]);
    chunks_.reserve(threads_ + 2);
    for (unsigned chunk = 0; chunk < threads_ + 2; ++chunk) chunks_.emplace_back(layout_);
    workers_.reserve(threads_);
    for (unsigned worker = 0; worker < threads_; ++worker) {
        workers_.push_back(StartStageThread([this] { Work(); }));
    }
    mode_ = imParallel;
}

void TParallelGzipInflater::InflateParallel(std::string_view& input, std::span<char>& output) {
    if (output.empty()) {
        // Input taken ahead of the output.
        Take(headRest_);
        if (headRest_.empty()) Take(input);
        return;
    }
    for (;;) {
        // Chunks delivered make room for input first.
        if (!chunks_.empty()) Release(Needed());
        const std::uint64_t held = HeldEnd();
        Take(headRest_);
        if (headRest_.empty()) Take(input);
        if (ended_ && headRest_.empty() && input.empty()) EndInput();
        const bool took = HeldEnd() != held;
        // Joined as far as the decodes are done, before the delivery waits for the first one.
        const TStep step = failure_ ? spProgress : Join();
        const std::size_t room = output.size();
        const std::size_t joined = delivering_.size();
        Deliver(output);
        if (output.empty()) return;
        if (!Delivered()) continue;
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        if (join_ == jnDone) {
            after_.append(input);
            input = {};
            mode_ = imAfter;
            back_ = after_;
            return;
        }
        // Waiting for input that is not at hand ends the call; the caller reads on.
        const bool moved = took || output.size() != room || delivering_.size() != joined;
        if (step == spNeedInput && (!moved || (headRest_.empty() && input.empty()))) return;
    }
}

void TParallelGzipInflater::Take(std::string_view& input) {
    while (!input.empty()) {
        if (count_ == 0 || Newest().Stage != csFilling) {
            if (!NewChunk()) return;
        }
        TChunk& chunk = Newest();
        std::size_t part = 0;
        if (chunk.Own < layout_.Chunk) {
            part = std::min(input.size(), layout_.Chunk - chunk.Own);
            std::memcpy(chunk.Input.get() + chunk.Own, input.data(), part);
            chunk.Own += part;
            chunk.Held = chunk.Own;
        } else {
            part = std::min(input.size(), layout_.Chunk + layout_.Overlap - chunk.Held);
            std::memcpy(chunk.Input.get() + chunk.Held, input.data(), part);
            chunk.Held += part;
            if (chunk.Held == layout_.Chunk + layout_.Overlap) Submit(chunk);
        }
        input.remove_prefix(part);
    }
}

bool TParallelGzipInflater::NewChunk() {
    if (count_ == chunks_.size()) return false;
    const TChunk* previous = count_ > 0 ? &Newest() : nullptr;
    TChunk& chunk = At(count_);
    chunk.Offset = 0;
    chunk.Own = 0;
    if (previous != nullptr) {
        chunk.Offset = previous->Offset + previous->Own;
        chunk.Own = previous->Held - previous->Own;
        std::memcpy(chunk.Input.get(), previous->Input.get() + previous->Own, chunk.Own);
    }
    chunk.Held = chunk.Own;
    chunk.Last = false;
    chunk.Stage = csFilling;
    chunk.Done = false;
    chunk.Found = false;
    chunk.Resolved = false;
    ++count_;
    return true;
}

void TParallelGzipInflater::Submit(TChunk& chunk) {
    chunk.Stage = csDecoding;
    std::memset(chunk.Input.get() + chunk.Held, 0, TDeflateDecoder::kInputPadding);
    {
        const std::lock_guard lock(mutex_);
        decodes_.push_back(&chunk);
    }
    work_.notify_one();
}

// At the data's end: the newest chunk is the last, and where it took bytes of a next chunk
// already, that one is made (once a chunk is free) and is the last.
void TParallelGzipInflater::EndInput() {
    inputEnded_ = true;
    if (count_ == 0) return;
    TChunk& newest = Newest();
    if (newest.Stage == csFilling) {
        newest.Last = true;
        Submit(newest);
    } else if (!newest.Last && newest.Held > newest.Own && NewChunk()) {
        TChunk& last = Newest();
        last.Last = true;
        Submit(last);
    }
}

std::span<const unsigned char> TParallelGzipInflater::HeldAt(std::uint64_t offset) noexcept {
    for (std::size_t index = 0; index < count_; ++index) {
        const TChunk& chunk = At(index);
        if (offset >= chunk.Offset && offset < chunk.Offset + chunk.Held) {
            const auto at = static_cast<std::size_t>(offset - chunk.Offset);
            return {chunk.Input.get() + at, chunk.Held - at};
        }
    }
    return {};
}

TParallelGzipInflater::TStep TParallelGzipInflater::Join() {
    switch (join_) {
        case jnResults:
            return JoinResults();
        case jnZlib:
            return JoinZlib();
        case jnTrailer:
            return JoinTrailer();
        case jnDone:
            break;
    }
    return spProgress;
}

void TParallelGzipInflater::WaitDone(TChunk& chunk, bool needed) {
    std::unique_lock lock(mutex_);
    // A chunk that no thread has taken yet is decoded here rather than waited for (on a busy
    // machine the threads may all be elsewhere), or not at all when it is given back.
    if (const auto queued = std::find(decodes_.begin(), decodes_.end(), &chunk);
        queued != decodes_.end()) {
        decodes_.erase(queued);
        lock.unlock();
        if (needed) DecodeChunk(chunk, *ownDecoder_, *ownFinder_);
        lock.lock();
        chunk.Done = true;
        return;
    }
    done_.wait(lock, [&] { return chunk.Done; });
}

void TParallelGzipInflater::WaitResolved(TChunk& chunk) {
    std::unique_lock lock(mutex_);
    if (const auto queued = std::find(resolutions_.begin(), resolutions_.end(), &chunk);
        queued != resolutions_.end()) {
        resolutions_.erase(queued);
        lock.unlock();
        Resolve(chunk);
        lock.lock();
        chunk.Resolved = true;
        return;
    }
    done_.wait(lock, [&] { return chunk.Resolved; });
}

void TParallelGzipInflater::Resolve(TChunk& chunk) noexcept {
    chunk.Symbols = chunk.Output.Resolve(chunk.Window.get());
    chunk.SymbolsCrc = Crc32(0, chunk.Symbols.data(), chunk.Symbols.size());
}

void TParallelGzipInflater::Release(std::uint64_t needed) {
    while (count_ > 1) {
        TChunk& oldest = chunks_[oldest_];
        if (oldest.Offset + oldest.Own > needed) return;
        if (oldest.Stage == csDecoding) {
            WaitDone(oldest, false);
            oldest.Stage = csPassed;
        }
        if (oldest.Stage != csPassed) return;
        oldest_ = (oldest_ + 1) % chunks_.size();
        --count_;
    }
}

TParallelGzipInflater::TStep TParallelGzipInflater::JoinResults() {
    for (;;) {
        Release(bit_ / 8);
        // The chunk whose bytes hold the bit.
        TChunk* chunk = nullptr;
        for (std::size_t index = 0; index < count_ && chunk == nullptr; ++index) {
            TChunk& candidate = At(index);
            if (bit_ >= candidate.Offset * 8 && bit_ < (candidate.Offset + candidate.Own) * 8) {
                chunk = &candidate;
            }
        }
        if (chunk == nullptr) {
            // Into bytes that the next chunk takes, once it is made; at the data's end zlib
            // says what they are.
            if (!inputEnded_) return spNeedInput;
            join_ = jnZlib;
            return spProgress;
        }
        if (chunk->Stage == csFilling) return spNeedInput;
        if (!delivering_.empty()) {
            // While there is output to deliver, only decodes that are done are joined.
            const std::lock_guard lock(mutex_);
            if (!chunk->Done) return spProgress;
        }
        WaitDone(*chunk);
        if (!JoinChunk(*chunk)) {
            chunk->Stage = csPassed;
            join_ = jnZlib;
            return spProgress;
        }
        if (join_ != jnResults) return spProgress;
    }
}

bool TParallelGzipInflater::JoinChunk(TChunk& chunk) {
    const std::span<const std::uint16_t> symbols = chunk.Output.Symbols();
    if (!chunk.Found || chunk.Start != bit_) return false;
    // A marker must name a byte that was there: before the member's first 32 KiB the window is
    // short.
    if (windowSize_ < kWindow) {
        const auto least =
            static_cast<std::uint16_t>(TDecodedChunk::kMarker + kWindow - windowSize_);
        if (std::any_of(symbols.begin(), symbols.end(), [&](std::uint16_t symbol) {
                return symbol >= TDecodedChunk::kMarker && symbol < least;
            })) {
            return false;
        }
    }
    // The window the chunk's markers name, then the one after the chunk.
    std::memcpy(chunk.Window.get(), window_.get(), kWindow);
    const std::span<const unsigned char> bytes = chunk.Output.Bytes();
    if (chunk.Output.AsBytes() && !symbols.empty()) {
        Slide(chunk.Output.LastWindow(), kWindow);
    } else {
        if (!symbols.empty()) {
            const std::size_t tail = std::min(symbols.size(), kWindow);
            unsigned char last[kWindow];
            for (std::size_t index = 0; index < tail; ++index) {
                const std::uint16_t symbol = symbols[symbols.size() - tail + index];
                last[index] = symbol < TDecodedChunk::kMarker
                                  ? static_cast<unsigned char>(symbol)
                                  : chunk.Window[symbol - TDecodedChunk::kMarker];
            }
            Slide(last, tail);
        }
        Slide(bytes.data(), bytes.size());
    }
    length_ += symbols.size() + bytes.size();
    if (counts_ != nullptr && symbols.size() + bytes.size() > 0) {
        ++counts_->Joined;
        if (std::any_of(symbols.begin(), symbols.end(),
                        [](std::uint16_t symbol) { return symbol >= TDecodedChunk::kMarker; })) {
            ++counts_->WithMarkers;
        }
    }
    chunk.Stage = csResolving;
    if (symbols.empty()) {
        chunk.Symbols = {};
        chunk.SymbolsCrc = 0;
        chunk.Resolved = true;
    } else {
        {
            const std::lock_guard lock(mutex_);
            resolutions_.push_back(&chunk);
        }
        work_.notify_one();
    }
    delivering_.push_back(&chunk);
    bit_ = chunk.Offset * 8 + chunk.Output.EndBit();
    if (chunk.Output.Stop() == dsFinal) {
        join_ = jnTrailer;
        trailerAt_ = (bit_ + 7) / 8;
    } else if (chunk.Output.Stop() != dsBoundary) {
        join_ = jnZlib;
    }
    return true;
}

void TParallelGzipInflater::StartZlib() {
    if (!streamMade_) {
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
        streamMade_ = true;
    } else if (inflateReset(&stream_) != Z_OK) {
        throw std::bad_alloc();
    }
    feed_ = bit_ / 8;
    if (bit_ % 8 != 0) {
        const auto used = static_cast<int>(bit_ % 8);
        inflatePrime(&stream_, 8 - used, HeldAt(feed_)[0] >> used);
        ++feed_;
    }
    if (windowSize_ > 0) {
        inflateSetDictionary(&stream_, window_.get() + kWindow - windowSize_,
                             static_cast<uInt>(windowSize_));
    }
    streamActive_ = true;
}

TParallelGzipInflater::TStep TParallelGzipInflater::JoinZlib() {
    // zlib's output follows what was joined before it.
    if (!Delivered()) return spProgress;
    Release(streamActive_ ? feed_ : bit_ / 8);
    if (!streamActive_) {
        // The byte that holds the first bits must be there.
        if (HeldAt(bit_ / 8).empty()) return spNeedInput;
        StartZlib();
    }
    for (;;) {
        const std::span<const unsigned char> held = HeldAt(feed_);
        if (held.empty()) return spNeedInput;
        stream_.next_in = const_cast<Bytef*>(held.data());
        stream_.avail_in = static_cast<uInt>(std::min<std::size_t>(held.size(), 1u << 30));
        stream_.next_out = zlibOutput_.get();
        stream_.avail_out = static_cast<uInt>(kFallbackOutput);
        const uInt given = stream_.avail_in;
        const int status = inflate(&stream_, Z_BLOCK);
        if (counts_ != nullptr) ++counts_->ZlibBlocks;
        feed_ += given - stream_.avail_in;
        const std::size_t produced = kFallbackOutput - stream_.avail_out;
        if (produced > 0) {
            Emit(zlibOutput_.get(), produced, Crc32(0, zlibOutput_.get(), produced));
            pieces_[0] = {reinterpret_cast<const char*>(zlibOutput_.get()), produced};
        }
        if (status == Z_STREAM_END) {
            streamActive_ = false;
            join_ = jnTrailer;
            trailerAt_ = feed_;
            return spProgress;
        }
        if (status == Z_MEM_ERROR) {
            failure_ = std::make_exception_ptr(std::bad_alloc());
            join_ = jnDone;
            return spProgress;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            failure_ = std::make_exception_ptr(EDecompressionError());
            join_ = jnDone;
            return spProgress;
        }
        if ((stream_.data_type & 128) != 0) {
            // At a block boundary: where a chunk's decode began, its output takes over.
            const std::uint64_t at = feed_ * 8 - static_cast<unsigned>(stream_.data_type & 7);
            for (std::size_t index = 0; index < count_; ++index) {
                TChunk& chunk = At(index);
                if (at < chunk.Offset * 8 || at >= (chunk.Offset + chunk.Own) * 8) continue;
                if (chunk.Stage == csDecoding) {
                    WaitDone(chunk);
                    if (chunk.Found && chunk.Start == at) {
                        streamActive_ = false;
                        bit_ = at;
                        join_ = jnResults;
                        return spProgress;
                    }
                }
                break;
            }
        }
        if (produced > 0) return spProgress;
    }
}

TParallelGzipInflater::TStep TParallelGzipInflater::JoinTrailer() {
    // The checksum covers every byte delivered.
    if (!Delivered()) return spProgress;
    Release(trailerAt_);
    unsigned char trailer[kTrailer];
    std::size_t have = 0;
    while (have < kTrailer) {
        const std::span<const unsigned char> held = HeldAt(trailerAt_ + have);
        if (held.empty()) {
            if (!inputEnded_) return spNeedInput;
            // Cut off in the trailer.
            failure_ = std::make_exception_ptr(EDecompressionError());
            join_ = jnDone;
            return spProgress;
        }
        const std::size_t part = std::min(held.size(), kTrailer - have);
        std::memcpy(trailer + have, held.data(), part);
        have += part;
    }
    auto little = [&](std::size_t at) {
        return static_cast<std::uint32_t>(trailer[at]) | (std::uint32_t{trailer[at + 1]} << 8) |
               (std::uint32_t{trailer[at + 2]} << 16) | (std::uint32_t{trailer[at + 3]} << 24);
    };
    join_ = jnDone;
    if (little(0) != crc_ || little(4) != static_cast<std::uint32_t>(length_)) {
        failure_ = std::make_exception_ptr(EDecompressionError());
        return spProgress;
    }
    // What follows the member goes back to the caller, for the next member or the padding.
    for (std::uint64_t at = trailerAt_ + kTrailer; at < HeldEnd();) {
        const std::span<const unsigned char> held = HeldAt(at);
        after_.append(reinterpret_cast<const char*>(held.data()), held.size());
        at += held.size();
    }
    after_.append(headRest_);
    headRest_ = {};
    StopWorkers();
    chunks_.clear();
    count_ = 0;
    return spProgress;
}

void TParallelGzipInflater::Slide(const unsigned char* bytes, std::size_t size) noexcept {
    if (size == 0) return;
    if (size >= kWindow) {
        std::memcpy(window_.get(), bytes + size - kWindow, kWindow);
    } else {
        std::memmove(window_.get(), window_.get() + size, kWindow - size);
        std::memcpy(window_.get() + kWindow - size, bytes, size);
    }
    windowSize_ = std::min(kWindow, windowSize_ + size);
}

void TParallelGzipInflater::Emit(const unsigned char* bytes, std::size_t size,
                                 std::uint32_t crc) noexcept {
    crc_ = CombineCrc(crc_, crc, size);
    length_ += size;
    Slide(bytes, size);
}

void TParallelGzipInflater::Deliver(std::span<char>& output) {
    for (;;) {
        for (std::string_view& piece : pieces_) {
            const std::size_t part = std::min(piece.size(), output.size());
            if (part > 0) {
                std::memcpy(output.data(), piece.data(), part);
                output = output.subspan(part);
                piece.remove_prefix(part);
            }
            if (!piece.empty()) return;
        }
        if (piecesTaken_) {
            delivering_.front()->Stage = csPassed;
            delivering_.pop_front();
            piecesTaken_ = false;
        }
        if (delivering_.empty() || output.empty()) return;
        TChunk& chunk = *delivering_.front();
        WaitResolved(chunk);
        const std::span<const unsigned char> bytes = chunk.Output.Bytes();
        crc_ = CombineCrc(crc_, chunk.SymbolsCrc, chunk.Symbols.size());
        crc_ = CombineCrc(crc_, chunk.BytesCrc, bytes.size());
        pieces_[0] = {reinterpret_cast<const char*>(chunk.Symbols.data()), chunk.Symbols.size()};
        pieces_[1] = {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
        piecesTaken_ = true;
    }
}

void TParallelGzipInflater::Work() noexcept {
    TDeflateDecoder decoder;
    TDeflateBlockFinder finder;
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stop_ || !decodes_.empty() || !resolutions_.empty(); });
        if (stop_) return;
        if (!resolutions_.empty()) {
            TChunk& chunk = *resolutions_.front();
            resolutions_.pop_front();
            lock.unlock();
            Resolve(chunk);
            lock.lock();
            chunk.Resolved = true;
        } else {
            TChunk& chunk = *decodes_.front();
            decodes_.pop_front();
            lock.unlock();
            DecodeChunk(chunk, decoder, finder);
            lock.lock();
            chunk.Done = true;
        }
        done_.notify_all();
    }
}

void TParallelGzipInflater::DecodeChunk(TChunk& chunk, TDeflateDecoder& decoder,
                                        TDeflateBlockFinder& finder) noexcept {
    try {
        const std::span<const unsigned char> input(chunk.Input.get(), chunk.Held);
        const std::uint64_t stop = chunk.Last ? UINT64_MAX : std::uint64_t{chunk.Own} * 8;
        std::uint64_t start = 0;
        if (chunk.Offset == 0) {
            const std::string_view none;
            decoder.Decode(input, 0, stop, &none, chunk.Output);
        } else {
            const std::optional<std::uint64_t> found =
                finder.Find(input, 0, std::uint64_t{chunk.Own} * 8);
            if (!found) return;
            start = *found;
            decoder.Decode(input, start, stop, nullptr, chunk.Output);
        }
        const std::span<const unsigned char> bytes = chunk.Output.Bytes();
        chunk.BytesCrc = Crc32(0, bytes.data(), bytes.size());
        chunk.Start = chunk.Offset * 8 + start;
        chunk.Found = true;
    } catch (...) {
        // Left to zlib, as a chunk whose start was not found.
    }
}

void TParallelGzipInflater::StopWorkers() noexcept {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
}

}  // namespace

std::unique_ptr<TInflater> MakeParallelGzipInflater(unsigned threads,
                                                    const TParallelGzipLayout& layout,
                                                    std::unique_ptr<TInflater> oneThread,
                                                    TParallelGzipCounts* counts) {
    return std::make_unique<TParallelGzipInflater>(threads, layout, std::move(oneThread), counts);
}
