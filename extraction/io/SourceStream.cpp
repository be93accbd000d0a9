// Reading the source, with compressed data recognised by its magic number and decompressed.
#include "io/SourceStream.h"

#include <algorithm>
#include <cstring>
#include <span>

#include <sys/stat.h>

#include "Errors.h"
#include "Interruption.h"

TSourceStream::TSourceStream(const TFileHandle& file, std::size_t blockSize,
                             const TInflaterFactory& makeInflater,
                             std::function<void(std::uint64_t)> progress)
    : file_(&file), progress_(std::move(progress)) {
    Prepare(blockSize, makeInflater);
}

TSourceStream::TSourceStream(TSourceReader& reader, std::size_t blockSize,
                             const TInflaterFactory& makeInflater,
                             std::function<void(std::uint64_t)> progress)
    : reader_(&reader), progress_(std::move(progress)) {
    Prepare(blockSize, makeInflater);
}

void TSourceStream::Prepare(std::size_t blockSize, const TInflaterFactory& makeInflater) {
    mode_ = makeInflater ? smUndecided : smStored;
    makeInflater_ = makeInflater;
    if (makeInflater) {
        inputCapacity_ = std::max(blockSize, kLongestMagic);
        input_.reset(new char[inputCapacity_]);
    }
}

std::size_t TSourceStream::Read(char* buffer, std::size_t size) {
    // Every block the reader asks for: where a run stops when asked to.
    CheckInterruption();
    if (mode_ == smUndecided) Decide();
    if (mode_ == smCompressed) return Inflate(buffer, size);
    // Bytes taken while deciding go first.
    if (!pending_.empty()) {
        const std::size_t count = std::min(size, pending_.size());
        std::memcpy(buffer, pending_.data(), count);
        pending_.remove_prefix(count);
        return count;
    }
    return ReadFile(buffer, size);
}

std::size_t TSourceStream::ReadFile(char* buffer, std::size_t size) {
    if (fileEnded_) return 0;
    const std::size_t count =
        reader_ != nullptr ? reader_->ReadSome(buffer, size) : file_->ReadSome(buffer, size);
    fileEnded_ = count == 0;
    if (fileEnded_ && inflater_) inflater_->InputEnded();
    bytesRead_ += count;
    if (progress_) progress_(bytesRead_);
    return count;
}

// Reads until the bytes that tell the formats apart are known (a pipe may deliver one at a time)
// or the file ends.
void TSourceStream::Decide() {
    std::size_t length = 0;
    while (length < kLongestMagic) {
        const std::size_t count = ReadFile(input_.get() + length, inputCapacity_ - length);
        if (count == 0) break;
        length += count;
    }
    pending_ = {input_.get(), length};
    compression_ = CompressionOf(pending_);
    if (compression_ != cpNone) {
        inflater_ = makeInflater_(compression_);
        struct stat info {};
        if (file_ != nullptr && ::fstat(file_->Descriptor(), &info) == 0 && S_ISREG(info.st_mode)) {
            inflater_->InputSize(static_cast<std::uint64_t>(info.st_size));
        }
        if (fileEnded_) inflater_->InputEnded();
    }
    mode_ = compression_ != cpNone ? smCompressed : smStored;
}

std::size_t TSourceStream::Inflate(char* buffer, std::size_t size) {
    if (damaged_) throw EDecompressionError();
    std::span<char> output(buffer, size);
    try {
        // Input for a decompressor that works ahead of its output, while it has room for it.
        while (!fileEnded_ && pending_.empty() && inflater_->WantsInput()) {
            pending_ = {input_.get(), ReadFile(input_.get(), inputCapacity_)};
            std::span<char> none;
            inflater_->Inflate(pending_, none);
        }
        // Once something is delivered, only the next member with its input at hand is taken on,
        // so that a member's end costs the reader no short block.
        while (output.size() == size ||
               (!output.empty() && !pending_.empty() && inflater_->AtMemberEnd())) {
            if (pending_.empty() && !fileEnded_) {
                pending_ = {input_.get(), ReadFile(input_.get(), inputCapacity_)};
            }
            if (padding_ || (inflater_->AtMemberEnd() && !inflater_->TakesPadding() &&
                             pending_.starts_with('\0'))) {
                padding_ = true;
                if (pending_.find_first_not_of('\0') != std::string_view::npos) {
                    throw EDecompressionError();
                }
                pending_ = {};
                if (fileEnded_) break;
                continue;
            }
            // Called without input too: the decompressor may still hold output of its own.
            const std::size_t before = pending_.size();
            const std::size_t room = output.size();
            inflater_->Inflate(pending_, output);
            if (const std::string_view back = inflater_->TakeBack(); !back.empty()) {
                pending_ = back;
                continue;
            }
            if (pending_.size() == before && output.size() == room) {
                if (fileEnded_ || room != size) break;
                // Input that the decompressor can make nothing of would be offered forever.
                if (!pending_.empty()) throw EDecompressionError();
            }
        }
    } catch (const EDecompressionError&) {
        if (output.size() == size) throw;
        damaged_ = true;
    }
    const std::size_t produced = size - output.size();
    // The compressed data may only end where a member ends; the rest of a member cut off is
    // damage, never a short source.
    if (produced == 0 && !inflater_->AtMemberEnd()) throw EDecompressionError();
    return produced;
}
