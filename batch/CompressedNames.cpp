// The names of compressed files.
#include "CompressedNames.h"

namespace {

constexpr std::string_view kCompressedExtension = ".gz";

}  // namespace

bool NamesCompressedFile(std::string_view name) { return name.ends_with(kCompressedExtension); }

std::string WithoutCompressedExtension(std::string_view fileName) {
    return std::string(fileName.ends_with(kCompressedExtension) &&
                               fileName.size() > kCompressedExtension.size()
                           ? fileName.substr(0, fileName.size() - kCompressedExtension.size())
                           : fileName);
}
