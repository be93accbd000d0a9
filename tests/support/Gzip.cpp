// gzip members written with zlib.
#include "Gzip.h"

#include <stdexcept>

#include <zlib.h>

std::string GzipMember(std::string_view bytes) {
    z_stream stream{};
    // 16 + the largest window: a gzip wrapper with header and trailer.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string member(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(member.data());
    stream.avail_out = static_cast<uInt>(member.size());
    const int status = deflate(&stream, Z_FINISH);
    member.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    return member;
}

std::vector<TDamagedData> DamagedMembers(std::string_view bytes) {
    const std::string member = GzipMember(bytes);
    std::string flipped = member;
    flipped[member.size() - 7] = static_cast<char>(flipped[member.size() - 7] ^ 0x10);
    return {{"cut short", member.substr(0, member.size() - 10)},
            {"checksum does not match", flipped}};
}
