// Pieces made side by side and written in order.
#include "OrderedPieces.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "io/StageThreads.h"

namespace {

// The pieces being made and written, and the buffers they are made in: piece `p` is made in
// buffer `p` modulo their number, once the piece made there before it has been written.
class TPieceRing {
  public:
    TPieceRing(std::size_t pieces, std::size_t buffers, std::size_t room,
               const std::function<void(std::size_t piece, std::string& into)>& make)
        : pieces_(pieces), buffers_(buffers), make_(make) {
        // Made here, so that the threads find their room ready and take no memory of their own
        // (a thread's first allocation opens an arena of its own, whose pages are all new).
        for (TBuffer& buffer : buffers_) buffer.Bytes.reserve(room);
    }

    // A making thread: takes the next piece not yet taken, while there is one and nothing has
    // stopped the ring.
    void MakePieces() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++makersWaiting_;
            free_.wait(lock, [&] { return stopped_ || CanTake(); });
            --makersWaiting_;
            if (stopped_ || taken_ >= pieces_) return;
            MakeNext(lock);
        }
    }

    // The calling thread: each piece in its order, once it has been made; while it waits, it
    // makes one of the next pieces itself.
    void WritePieces(const std::function<void(std::string_view bytes)>& write) {
        for (std::size_t piece = 0; piece < pieces_; ++piece) {
            TBuffer& buffer = BufferOf(piece);
            {
                std::unique_lock lock(mutex_);
                while (!buffer.Made) {
                    if (CanTake() && taken_ < pieces_) {
                        MakeNext(lock);
                    } else {
                        made_.wait(lock);
                    }
                }
            }
            if (buffer.Failure) std::rethrow_exception(buffer.Failure);
            write(buffer.Bytes);
            const std::lock_guard lock(mutex_);
            buffer.Made = false;
            written_ = piece + 1;
            if (makersWaiting_ > 0) free_.notify_one();
        }
    }

    // Ends the making: a thread that waits for a buffer, or would take a piece next, ends.
    void Stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        free_.notify_all();
    }

  private:
    // Each on cache lines of its own: a thread that appends to its buffer changes the string's
    // size at every line, which would otherwise take the line from the thread beside it.
    struct alignas(64) TBuffer {
        std::string Bytes;
        bool Made = false;
        std::exception_ptr Failure;
    };

    // Whether there is no piece left to take, or the next one's buffer holds nothing that is
    // still to be written.
    bool CanTake() const { return taken_ >= pieces_ || taken_ < written_ + buffers_.size(); }

    // Makes the next piece, with `lock` on the ring released meanwhile.
    void MakeNext(std::unique_lock<std::mutex>& lock) {
        const std::size_t piece = taken_++;
        TBuffer& buffer = BufferOf(piece);
        lock.unlock();
        buffer.Bytes.clear();
        try {
            make_(piece, buffer.Bytes);
        } catch (...) {
            buffer.Failure = std::current_exception();
        }
        lock.lock();
        buffer.Made = true;
        // Only the piece the writing waits for wakes it.
        if (piece == written_) made_.notify_one();
    }
    TBuffer& BufferOf(std::size_t piece) { return buffers_[piece % buffers_.size()]; }

    const std::size_t pieces_;
    std::vector<TBuffer> buffers_;
    const std::function<void(std::size_t piece, std::string& into)>& make_;
    std::mutex mutex_;
    std::condition_variable made_;  // the writing waits for its next piece
    std::condition_variable free_;  // the making waits for a buffer
    std::size_t taken_ = 0;         // pieces a thread has begun to make
    std::size_t written_ = 0;       // pieces written, each after those before it
    std::size_t makersWaiting_ = 0;
    bool stopped_ = false;
};

// The making threads, stopped and waited for however the writing ends.
class TMakingThreads {
  public:
    explicit TMakingThreads(TPieceRing& ring) : ring_(ring) {}
    ~TMakingThreads() {
        ring_.Stop();
        for (std::thread& thread : threads_) thread.join();
    }
    TMakingThreads(const TMakingThreads&) = delete;
    TMakingThreads& operator=(const TMakingThreads&) = delete;

    // Starts up to `count` threads; fewer, perhaps none, when the system has no more to give.
    void Start(std::size_t count) {
        threads_.reserve(count);
        try {
            while (threads_.size() < count) {
                threads_.push_back(StartStageThread([&ring = ring_] { ring.MakePieces(); }));
            }
        } catch (const std::system_error&) {
            // Those started make the pieces with the calling thread, which may make them all.
        }
    }

  private:
    TPieceRing& ring_;
    std::vector<std::thread> threads_;
};

}  // namespace

void MakePiecesInOrder(std::size_t pieces, std::size_t threads, std::size_t room,
                       const std::function<void(std::size_t piece, std::string& into)>& make,
                       const std::function<void(std::string_view bytes)>& write) {
    // The calling thread makes pieces too, so that one thread less is started.
    const std::size_t started = std::max<std::size_t>(std::min(threads, pieces), 1) - 1;
    TPieceRing ring(pieces, 2 * (started + 1), room, make);
    TMakingThreads making(ring);
    making.Start(started);
    ring.WritePieces(write);
}
