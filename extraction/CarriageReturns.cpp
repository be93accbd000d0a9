// DropCarriageReturns: squeezing CR bytes out of a stretch in place.
#include "CarriageReturns.h"

#include <cstring>

std::size_t DropCarriageReturns(char* begin, char* end) {
    const auto find = [end](char* from) {
        auto* found =
            static_cast<char*>(std::memchr(from, '\r', static_cast<std::size_t>(end - from)));
        return found != nullptr ? found : end;
    };
    char* write = find(begin);
    for (char* read = write; read != end;) {
        char* stretch = read + 1;
        read = find(stretch);
        const auto length = static_cast<std::size_t>(read - stretch);
        std::memmove(write, stretch, length);
        write += length;
    }
    return static_cast<std::size_t>(write - begin);
}
