// The compressors of ".gz" targets: whatever pieces the writes come in, each member decompresses
// (checksum and length checked) to exactly what was written, member after member in one file.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "Gzip.h"
#include "TempFolder.h"
#include "io/Deflater.h"
#include "io/Deflaters.h"
#include "io/Inflaters.h"

namespace {

struct TCompressor {
    const char* Name;
    std::function<std::unique_ptr<TDeflater>()> Make;
};

const TCompressor kCompressors[] = {
#if defined(RAVELIND_HAVE_ISAL)
    {"ISA-L", MakeIsalDeflater},
#endif
    {"zlib", MakeZlibDeflater},
};

// Bytes that compress neither to nothing nor not at all, as chains do.
std::string Letters(std::size_t size) {
    std::string letters(size, 'A');
    std::uint32_t state = 12345;
    for (char& letter : letters) {
        state = state * 1103515245 + 12345;
        letter = "ACDEFGHIKLMNPQRSTVWY\n"[(state >> 16) % 21];
    }
    return letters;
}

class DeflaterTest : public TempFolder {};

TEST_F(DeflaterTest, MembersDecompressToWhatWasWritten) {
    const std::vector<std::string> members = {Letters(100), "", Letters(3 << 20), "x"};
    for (const TCompressor& compressor : kCompressors) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{1000}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(compressor.Name) + ", pieces of " + std::to_string(piece));
            const std::string path = PathOf("out.gz");
            std::filesystem::remove(path);
            const TFileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
            ASSERT_TRUE(file.IsOpen());
            const std::unique_ptr<TDeflater> deflater = compressor.Make();
            std::string expected;
            for (const std::string& member : members) {
                // Small pieces cost time, not coverage: the large member goes in large ones.
                const std::size_t step =
                    member.size() > 10000 ? std::max<std::size_t>(piece, 1000) : piece;
                for (std::size_t at = 0; at < member.size(); at += step) {
                    deflater->Write(std::string_view(member).substr(at, step), file);
                }
                deflater->Finish(file);
                expected += member;
            }
            const std::string stored = Read(path);
            ASSERT_GE(stored.size(), 2u);
            EXPECT_EQ(stored.substr(0, 2), "\x1f\x8b");
            EXPECT_LT(stored.size(), expected.size()) << "compressed at all";
            std::string decompressed;
            EXPECT_NO_THROW(decompressed = Gunzipped(stored));
            EXPECT_EQ(decompressed, expected);
        }
    }
}

}  // namespace
