// The formats' libraries, called as plainly as they allow.
#include "Compressed.h"

#include <stdexcept>

#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>

#include "Gzip.h"

namespace {

std::string XzStream(std::string_view bytes) {
    std::string stored(lzma_stream_buffer_bound(bytes.size()), '\0');
    std::size_t length = 0;
    if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                                reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                reinterpret_cast<std::uint8_t*>(stored.data()), &length,
                                stored.size()) != LZMA_OK) {
        throw std::runtime_error("lzma_easy_buffer_encode failed");
    }
    stored.resize(length);
    return stored;
}

std::string Bzip2Stream(std::string_view bytes) {
    auto length = static_cast<unsigned>(bytes.size() + bytes.size() / 100 + 600);
    std::string stored(length, '\0');
    if (BZ2_bzBuffToBuffCompress(stored.data(), &length, const_cast<char*>(bytes.data()),
                                 static_cast<unsigned>(bytes.size()), 9, 0, 0) != BZ_OK) {
        throw std::runtime_error("BZ2_bzBuffToBuffCompress failed");
    }
    stored.resize(length);
    return stored;
}

std::string ZstdFrame(std::string_view bytes) {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    std::string stored(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t length =
        ZSTD_compress2(context, stored.data(), stored.size(), bytes.data(), bytes.size());
    ZSTD_freeCCtx(context);
    if (ZSTD_isError(length) != 0) throw std::runtime_error("ZSTD_compress2 failed");
    stored.resize(length);
    return stored;
}

std::string Unxzed(std::string_view stored) {
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&stream, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) {
        throw std::runtime_error("lzma_stream_decoder failed");
    }
    stream.next_in = reinterpret_cast<const std::uint8_t*>(stored.data());
    stream.avail_in = stored.size();
    std::string result;
    char room[65536];
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK) {
        stream.next_out = reinterpret_cast<std::uint8_t*>(room);
        stream.avail_out = sizeof room;
        status = lzma_code(&stream, LZMA_FINISH);
        result.append(room, sizeof room - stream.avail_out);
    }
    lzma_end(&stream);
    if (status != LZMA_STREAM_END) throw std::runtime_error("not whole xz streams");
    return result;
}

std::string Bunzipped(std::string_view stored) {
    std::string result;
    while (!stored.empty()) {
        bz_stream stream{};
        if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) {
            throw std::runtime_error("BZ2_bzDecompressInit failed");
        }
        stream.next_in = const_cast<char*>(stored.data());
        stream.avail_in = static_cast<unsigned>(stored.size());
        char room[65536];
        int status = BZ_OK;
        while (status == BZ_OK) {
            stream.next_out = room;
            stream.avail_out = sizeof room;
            status = BZ2_bzDecompress(&stream);
            result.append(room, sizeof room - stream.avail_out);
            if (status == BZ_OK && stream.avail_in == 0 && stream.avail_out != 0) break;
        }
        stored.remove_prefix(stored.size() - stream.avail_in);
        BZ2_bzDecompressEnd(&stream);
        if (status != BZ_STREAM_END) throw std::runtime_error("not whole bzip2 streams");
    }
    return result;
}

std::string Unzstded(std::string_view stored) {
    ZSTD_DStream* stream = ZSTD_createDStream();
    ZSTD_inBuffer in{stored.data(), stored.size(), 0};
    std::string result;
    char room[65536];
    std::size_t status = 0;
    while (in.pos < in.size) {
        ZSTD_outBuffer out{room, sizeof room, 0};
        status = ZSTD_decompressStream(stream, &out, &in);
        result.append(room, out.pos);
        if (ZSTD_isError(status) != 0) break;
    }
    // What the last frame still holds.
    while (ZSTD_isError(status) == 0 && status != 0) {
        ZSTD_outBuffer out{room, sizeof room, 0};
        status = ZSTD_decompressStream(stream, &out, &in);
        result.append(room, out.pos);
        if (out.pos == 0) break;
    }
    ZSTD_freeDStream(stream);
    if (ZSTD_isError(status) != 0 || status != 0) throw std::runtime_error("not whole zstd frames");
    return result;
}

}  // namespace

const char* FormatName(TCompression compression) {
    switch (compression) {
        case cpGzip:
            return "gzip";
        case cpXz:
            return "xz";
        case cpBzip2:
            return "bzip2";
        case cpZstd:
            return "zstd";
        case cpNone:
            break;
    }
    return "stored";
}

std::string CompressedMember(TCompression compression, std::string_view bytes) {
    switch (compression) {
        case cpGzip:
            return GzipMember(bytes);
        case cpXz:
            return XzStream(bytes);
        case cpBzip2:
            return Bzip2Stream(bytes);
        case cpZstd:
            return ZstdFrame(bytes);
        case cpNone:
            break;
    }
    return std::string(bytes);
}

std::string Decompressed(TCompression compression, std::string_view stored) {
    switch (compression) {
        case cpGzip:
            return Gunzipped(stored);
        case cpXz:
            return Unxzed(stored);
        case cpBzip2:
            return Bunzipped(stored);
        case cpZstd:
            return Unzstded(stored);
        case cpNone:
            break;
    }
    return std::string(stored);
}

std::vector<TDamagedMember> DamagedMembersOf(TCompression compression, std::string_view bytes) {
    const std::string member = CompressedMember(compression, bytes);
    const auto changed = [&](std::size_t offset) {
        std::string damaged = member;
        damaged[offset] = static_cast<char>(damaged[offset] ^ 0x10);
        return damaged;
    };
    // Where each format keeps the check of the data: gzip's CRC-32 before the length; xz's CRC-64
    // of its one block before the index, whose size the footer of 12 bytes gives in fours, less
    // one; bzip2's combined CRC in the last bytes; zstd's checksum in the last four.
    std::size_t checksum = member.size() - 4;
    if (compression == cpGzip) checksum = member.size() - 7;
    if (compression == cpBzip2) checksum = member.size() - 3;
    if (compression == cpXz) {
        const std::size_t footer = member.size() - 12;
        std::size_t backward = 0;
        for (std::size_t at = 4; at-- > 0;) {
            backward = backward << 8 | static_cast<unsigned char>(member[footer + 4 + at]);
        }
        checksum = footer - (backward + 1) * 4 - 8;
    }
    return {{"cut in the data", member.substr(0, member.size() / 2)},
            {"cut at the end", member.substr(0, member.size() - 1)},
            {"a byte changed in the middle", changed(member.size() / 2)},
            {"the checksum changed", changed(checksum)}};
}
