// The bytes of a source as the line reader takes them: as they are stored, or decompressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "io/FileHandle.h"
#include "io/Inflater.h"
#include "io/RunFile.h"

class TSourceStream {
  public:
    // With `makeInflater` given, a source that begins with the magic number of a compressed
    // format (gzip, xz, bzip2, zstd) is decompressed as it is read by the decompressor it makes
    // for that format, which is made once the first bytes are read; every other buffer is
    // allocated here, before anything is read.
    // `progress`, unless empty, is told after every read of the file how many bytes of it (as
    // stored) have been read so far.
    TSourceStream(const TFileHandle& file, std::size_t blockSize,
                  const TInflaterFactory& makeInflater,
                  std::function<void(std::uint64_t)> progress = {});
    // The same for a source whose bytes `reader` delivers in place of a file.
    TSourceStream(TSourceReader& reader, std::size_t blockSize,
                  const TInflaterFactory& makeInflater,
                  std::function<void(std::uint64_t)> progress = {});

    // Reads up to `size` bytes into `buffer`; returns 0 only at the end of the source. Throws
    // EInOutError when the file cannot be read, EDecompressionError when compressed data is
    // damaged or ends inside a member, EInterrupted when the runs were asked to stop. Damage is
    // reported by the first Read that can deliver nothing because of it: the bytes decompressed
    // before it come first, so that a reader that stops earlier never sees it. Zero bytes after
    // the last member are padding, as gzip -dc takes them; other bytes there are damage. xz
    // has padding of its own (zero bytes in fours, between streams too), which its decompressor
    // takes as `xz -t` does.
    std::size_t Read(char* buffer, std::size_t size);

    // Whether the source turned out to be compressed; known after the first Read.
    bool Decompressed() const noexcept { return mode_ == smCompressed; }
    // Its format; known after the first Read.
    TCompression Compression() const noexcept { return compression_; }

    // The bytes of the file (as stored) read so far.
    std::uint64_t BytesRead() const noexcept { return bytesRead_; }
    // Hands the progress report over to a caller that reads on another thread and reports for
    // it on its own, before that thread starts; the stream reports nothing from then on, until
    // it is given back.
    std::function<void(std::uint64_t)> TakeProgress() noexcept {
        return std::exchange(progress_, {});
    }
    void GiveBackProgress(std::function<void(std::uint64_t)> progress) noexcept {
        progress_ = std::move(progress);
    }

  private:
    enum TMode { smUndecided, smStored, smCompressed };

    void Prepare(std::size_t blockSize, const TInflaterFactory& makeInflater);
    std::size_t ReadFile(char* buffer, std::size_t size);
    void Decide();
    std::size_t Inflate(char* buffer, std::size_t size);

    const TFileHandle* file_ = nullptr;
    TSourceReader* reader_ = nullptr;  // in place of the file
    std::function<void(std::uint64_t)> progress_;
    std::uint64_t bytesRead_ = 0;
    TMode mode_ = smStored;
    TCompression compression_ = cpNone;
    TInflaterFactory makeInflater_;
    std::size_t inputCapacity_ = 0;
    std::unique_ptr<char[]> input_;  // compressed bytes, or the first bytes while undecided
    std::string_view pending_;       // what of them is not used yet
    bool fileEnded_ = false;
    bool padding_ = false;  // the bytes after the last member's end have all been zero so far
    bool damaged_ = false;  // damage found after bytes that were delivered first
    std::unique_ptr<TInflater> inflater_;
};
