// gzip members written with zlib.
#include "Gzip.h"

#include <stdexcept>

#include <zlib.h>

namespace {

Bytef* Bytes(const std::optional<std::string>& field) {
    return field ? reinterpret_cast<Bytef*>(const_cast<char*>(field->c_str())) : Z_NULL;
}

}  // namespace

std::string GzipMember(std::string_view bytes, const TGzipFields& fields) {
    z_stream stream{};
    // 16 + the largest window: a gzip wrapper with header and trailer.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    gz_header header{};
    header.text = fields.Text ? 1 : 0;
    header.os = 3;
    header.extra = Bytes(fields.Extra);
    header.extra_len = fields.Extra ? static_cast<uInt>(fields.Extra->size()) : 0;
    header.name = Bytes(fields.Name);
    header.comment = Bytes(fields.Comment);
    header.hcrc = fields.HeaderCheck ? 1 : 0;
    if (deflateSetHeader(&stream, &header) != Z_OK) {
        throw std::runtime_error("deflateSetHeader failed");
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

std::size_t GzipHeaderLength(std::string_view member) {
    const auto flags = static_cast<unsigned char>(member.at(3));
    std::size_t length = 10;
    if ((flags & 0x04) != 0) {
        length +=
            2 + (static_cast<unsigned char>(member.at(length)) |
                 static_cast<std::size_t>(static_cast<unsigned char>(member.at(length + 1))) << 8);
    }
    for (const unsigned text : {0x08u, 0x10u}) {
        if ((flags & text) != 0) length = member.find('\0', length) + 1;
    }
    if ((flags & 0x02) != 0) length += 2;
    return length;
}

namespace {

// What every member of `stored` holds, and how many members there are.
std::string GunzipMembers(std::string_view stored, std::size_t& members) {
    std::string result;
    members = 0;
    while (!stored.empty()) {
        ++members;
        z_stream stream{};
        // 16 + the largest window: a gzip member, its trailer checked.
        if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("inflateInit2");
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
        stream.avail_in = static_cast<uInt>(stored.size());
        int status = Z_OK;
        char room[4096];
        while (status == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef*>(room);
            stream.avail_out = sizeof room;
            status = inflate(&stream, Z_NO_FLUSH);
            result.append(room, sizeof room - stream.avail_out);
        }
        const std::size_t used = stored.size() - stream.avail_in;
        inflateEnd(&stream);
        if (status != Z_STREAM_END) throw std::runtime_error("not whole gzip members");
        stored.remove_prefix(used);
    }
    return result;
}

}  // namespace

std::string Gunzipped(std::string_view stored) {
    std::size_t members = 0;
    return GunzipMembers(stored, members);
}

std::size_t GzipMembers(std::string_view stored) {
    std::size_t members = 0;
    GunzipMembers(stored, members);
    return members;
}
