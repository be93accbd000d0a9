// gzip data made for the tests.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The optional fields of a member's header; each one given is written.
struct TGzipFields {
    bool Text = false;                                // FTEXT
    std::optional<std::string> Extra = std::nullopt;  // FEXTRA
    std::optional<std::string> Name = std::nullopt;   // FNAME, without its zero
    std::optional<std::string> Comment = std::nullopt;
    bool HeaderCheck = false;  // FHCRC
};

// One gzip member holding `bytes`, as gzip writes it, or with the header fields given.
std::string GzipMember(std::string_view bytes, const TGzipFields& fields = {});

// What every member of `stored` holds, decompressed by zlib as `gzip -dc` reads it. Throws
// std::runtime_error for data that is not whole gzip members.
std::string Gunzipped(std::string_view stored);

// How many members `stored` holds, read by zlib as Gunzipped reads them.
std::size_t GzipMembers(std::string_view stored);

// The length of the header that begins `member`.
std::size_t GzipHeaderLength(std::string_view member);

struct TDamagedData {
    const char* Name;
    std::string Stored;
};

// The gzip member of `bytes`, damaged: cut short, and with a checksum that does not match.
std::vector<TDamagedData> DamagedMembers(std::string_view bytes);
