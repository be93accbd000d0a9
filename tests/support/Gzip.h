// gzip data made for the tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One gzip member holding `bytes`, as gzip writes it.
std::string GzipMember(std::string_view bytes);

struct TDamagedData {
    const char* Name;
    std::string Stored;
};

// The gzip member of `bytes`, damaged: cut short, and with a checksum that does not match.
std::vector<TDamagedData> DamagedMembers(std::string_view bytes);
