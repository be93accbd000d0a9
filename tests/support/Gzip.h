// gzip data made for the tests.
#pragma once

#include <string>
#include <string_view>

// One gzip member holding `bytes`, as gzip writes it.
std::string GzipMember(std::string_view bytes);
