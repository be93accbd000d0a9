// The compressors of compressed targets: whatever pieces the writes come in, each member
// decompresses (checksums and lengths checked) to exactly what was written, member after member
// in one file. gzip's blocks, compressed side by side, make the same bytes on any number of
// threads, one member that `gzip -t` passes; a failed write gives the member up, and the next
// one is whole again.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Compressed.h"
#include "Errors.h"
#include "Gzip.h"
#include "Interruption.h"
#include "ProgramRun.h"
#include "TempFolder.h"
#include "io/Deflater.h"
#include "io/Deflaters.h"
#include "io/GzipDeflater.h"

namespace {

struct TCompressor {
    const char* Name;
    TCompression Format;
    std::function<std::unique_ptr<TDeflater>()> Make;
};

struct TBlockCompressorCase {
    const char* Name;
    TBlockCompressorFactory Make;
};

const TBlockCompressorCase kBlockCompressors[] = {
#if defined(RAVELIND_HAVE_ISAL)
    {"ISA-L", MakeIsalBlockCompressor},
#endif
    {"zlib", MakeZlibBlockCompressor},
};

// Every compressor, on the caller's thread and on threads of its own.
std::vector<TCompressor> Compressors() {
    std::vector<TCompressor> compressors;
    for (const TBlockCompressorCase& block : kBlockCompressors) {
        for (const unsigned threads : {0u, 3u}) {
            compressors.push_back({block.Name, cpGzip, [block, threads] {
                                       return MakeGzipDeflater(block.Make, threads);
                                   }});
        }
    }
    for (const unsigned threads : {1u, 3u}) {
        compressors.push_back({"xz", cpXz, [threads] { return MakeXzDeflater(threads); }});
    }
    for (const unsigned threads : {0u, 3u}) {
        compressors.push_back({"zstd", cpZstd, [threads] { return MakeZstdDeflater(threads); }});
    }
    compressors.push_back({"bzip2", cpBzip2, [] { return MakeBzip2Deflater(); }});
    return compressors;
}

// Bytes that compress neither to nothing nor not at all, as chains do.
std::string Letters(std::size_t size, std::uint32_t seed = 12345) {
    std::string letters(size, 'A');
    std::uint32_t state = seed;
    for (char& letter : letters) {
        state = state * 1103515245 + 12345;
        letter = "ACDEFGHIKLMNPQRSTVWY\n"[(state >> 16) % 21];
    }
    return letters;
}

class DeflaterTest : public TempFolder {
  protected:
    // A new, empty file.
    TFileHandle Create(const std::string& name) const {
        const std::string path = PathOf(name);
        std::filesystem::remove(path);
        return TFileHandle(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    }

    // What `deflater` writes of `members`, each written in pieces of `piece` bytes.
    std::string Compress(TDeflater& deflater, const std::vector<std::string>& members,
                         std::size_t piece) const {
        {
            const TFileHandle file = Create("out");
            EXPECT_TRUE(file.IsOpen());
            for (const std::string& member : members) {
                for (std::size_t at = 0; at < member.size(); at += piece) {
                    deflater.Write(std::string_view(member).substr(at, piece), file);
                }
                deflater.Finish(file);
            }
        }
        return Read(PathOf("out"));
    }
};

TEST_F(DeflaterTest, MembersDecompressToWhatWasWritten) {
    for (const TCompressor& compressor : Compressors()) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{1000}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(compressor.Name) + ", pieces of " + std::to_string(piece));
            // Small pieces cost time, not coverage: the large member goes in large ones only.
            std::vector<std::string> members = {Letters(100), "", Letters(2000), "x"};
            if (piece > 1000) members[2] = Letters(3 * TGzipDeflater::kBlock + 777);
            std::string expected;
            for (const std::string& member : members) expected += member;
            const std::unique_ptr<TDeflater> deflater = compressor.Make();
            const std::string stored = Compress(*deflater, members, piece);
            EXPECT_EQ(CompressionOf(stored.substr(0, kLongestMagic)), compressor.Format);
            EXPECT_LT(stored.size(), expected.size()) << "compressed at all";
            std::string decompressed;
            EXPECT_NO_THROW(decompressed = Decompressed(compressor.Format, stored));
            EXPECT_EQ(decompressed, expected);
        }
    }
}

// The blocks' edges, where a block is full, one byte past it, and several blocks; the bytes of
// the member are the same on any number of threads, and so one member, checked by `gzip -t`.
TEST_F(DeflaterTest, GzipBlocksMakeTheSameMemberOnAnyNumberOfThreads) {
    constexpr std::size_t kBlock = TGzipDeflater::kBlock;
    const std::vector<std::string> members = {"",
                                              Letters(1),
                                              Letters(kBlock - 1),
                                              Letters(kBlock),
                                              Letters(kBlock + 1),
                                              Letters(5 * kBlock + 12345)};
    for (const TBlockCompressorCase& block : kBlockCompressors) {
        for (const std::string& member : members) {
            SCOPED_TRACE(std::string(block.Name) + ", " + std::to_string(member.size()) + " bytes");
            const std::unique_ptr<TDeflater> alone = MakeGzipDeflater(block.Make, 0);
            const std::string expected = Compress(*alone, {member}, 100000);
            EXPECT_EQ(Gunzipped(expected), member);
            TProgramStart check;
            check.Arguments = {"-c", "gzip -t out", "sh"};
            check.WorkingFolder = Folder().string();
            const TProgramResult checked = RunProgram("/bin/sh", check);
            EXPECT_EQ(checked.ExitStatus, 0) << checked.Errors;
            for (const unsigned threads : {1u, 2u, 7u}) {
                const std::unique_ptr<TDeflater> beside = MakeGzipDeflater(block.Make, threads);
                EXPECT_EQ(Compress(*beside, {member, member}, 70000), expected + expected)
                    << threads << " threads";
            }
        }
    }
}

// Each block continues the ones before: their last 32 KiB are its dictionary. A stretch of
// random letters repeated over many blocks is found again at every block's beginning, which
// blocks compressed each by itself would pay for at every edge.
TEST_F(DeflaterTest, GzipBlocksReachBackIntoTheBlocksBefore) {
    constexpr std::size_t kBlock = TGzipDeflater::kBlock;
    constexpr std::size_t kBlocks = 6;
    const std::string stretch = Letters(20000, 777);
    std::string member;
    while (member.size() < kBlocks * kBlock) member += stretch;
    member.resize(kBlocks * kBlock);
    for (const TBlockCompressorCase& block : kBlockCompressors) {
        SCOPED_TRACE(block.Name);
        const std::unique_ptr<TDeflater> deflater = MakeGzipDeflater(block.Make, 3);
        const std::string stored = Compress(*deflater, {member}, 1 << 20);
        EXPECT_EQ(Gunzipped(stored), member);
        const std::unique_ptr<TBlockCompressor> compressor = block.Make();
        std::vector<char> room(TBlockCompressor::Room(kBlock));
        std::size_t alone = 0;
        for (std::size_t at = 0; at < member.size(); at += kBlock) {
            alone += compressor->Compress({}, std::string_view(member).substr(at, kBlock),
                                          at + kBlock == member.size(), room.data());
        }
        // Each of the five edges saves the stretch, some 11 KB compressed, or most of it.
        EXPECT_LT(stored.size() + (kBlocks - 1) * 5000, alone);
    }
}

// A write that fails ends the member (its blocks on other threads are waited for and dropped);
// the same compressor's next member, into another file, is whole.
TEST_F(DeflaterTest, AFailedWriteGivesTheMemberUp) {
    const std::string member = Letters(4 * TGzipDeflater::kBlock + 999);
    for (const TCompressor& compressor : Compressors()) {
        SCOPED_TRACE(compressor.Name);
        const std::unique_ptr<TDeflater> deflater = compressor.Make();
        const TFileHandle full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
        ASSERT_TRUE(full.IsOpen());
        try {
            for (std::size_t at = 0; at < member.size(); at += 100000) {
                deflater->Write(std::string_view(member).substr(at, 100000), full);
            }
            deflater->Finish(full);
            ADD_FAILURE() << "no write failed";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.Code(), kDiskFull);
        }
        const std::string stored = Compress(*deflater, {"after the failure\n"}, 1000);
        EXPECT_EQ(Decompressed(compressor.Format, stored), "after the failure\n");
    }
}

// A stop request reaches the caller as the write's EInterrupted, however many blocks are on
// other threads, and the compressor ends without waiting for more. The request is for the whole
// process, so each compressor runs in a child process of its own.
TEST_F(DeflaterTest, AStopRequestEndsTheMember) {
    const std::string member = Letters(4 * TGzipDeflater::kBlock);
    for (const TCompressor& compressor : Compressors()) {
        SCOPED_TRACE(compressor.Name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int status = 1;
            {
                const std::unique_ptr<TDeflater> deflater = compressor.Make();
                const TFileHandle file = Create("out");
                try {
                    // Blocks on other threads, then the request.
                    const std::size_t half = member.size() / 2;
                    deflater->Write(std::string_view(member).substr(0, half), file);
                    RequestInterruption(SIGTERM);
                    deflater->Write(std::string_view(member).substr(half), file);
                    deflater->Finish(file);
                } catch (const EInterrupted& stopped) {
                    status = stopped.Signal() == SIGTERM ? 0 : 2;
                } catch (...) {
                    status = 3;
                }
            }
            ::_exit(status);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        // 1: never stopped; 2, 3: by another error.
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
