// The names of compressed files, by the endings of the formats the core knows.
#include "CompressedNames.h"

std::string WithoutCompressedExtension(std::string_view fileName) {
    const std::string_view ending = NameEnding(CompressionByName(fileName));
    return std::string(fileName.size() > ending.size()
                           ? fileName.substr(0, fileName.size() - ending.size())
                           : fileName);
}
