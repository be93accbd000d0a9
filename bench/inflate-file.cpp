// Decompresses a source as the extraction's reading stage does, for measuring the decompressors
// apart from the extraction: `inflate-file SOURCE [own|one|zlib [OUT]]` (own: the program's own
// choice, the default; one: one thread; zlib: zlib alone), to nothing or to the file OUT. Prints
// the bytes it made.
#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include <fcntl.h>

#include "io/FileHandle.h"
#include "io/Inflaters.h"
#include "io/SourceStream.h"

int main(int argc, char** argv) {
    const std::string_view which = argc >= 3 ? argv[2] : "own";
    if (argc < 2 || argc > 4 || (which != "own" && which != "one" && which != "zlib")) {
        std::fprintf(stderr, "usage: %s SOURCE [own|one|zlib [OUT]]\n", argv[0]);
        return 2;
    }
    TInflaterFactory make = MakeInflater;
    if (which == "zlib") make = [](TCompression) { return MakeZlibInflater(); };
#if defined(RAVELIND_HAVE_ISAL)
    if (which == "one") make = [](TCompression) { return MakeIsalInflater(); };
#else
    if (which == "one") make = [](TCompression) { return MakeZlibInflater(); };
#endif
    try {
        const TFileHandle file(::open(argv[1], O_RDONLY | O_CLOEXEC));
        // The reading stage's block size.
        constexpr std::size_t kBlock = std::size_t{1} << 16;
        TSourceStream stream(file, kBlock, make);
        const TFileHandle out(argc == 4
                                  ? ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                                  : ::open("/dev/null", O_WRONLY | O_CLOEXEC));
        std::vector<char> buffer(kBlock);
        unsigned long long total = 0;
        for (std::size_t count; (count = stream.Read(buffer.data(), buffer.size())) > 0;) {
            std::string_view bytes(buffer.data(), count);
            out.WriteAll(bytes);
            total += count;
        }
        std::printf("%llu\n", total);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
