// Writing compressed data out as it comes.
#include "io/Deflater.h"

TDeflater::TDeflater() : room_(new char[kRoom]) {}

void TDeflater::Run(std::string_view input, const TFileHandle& target, bool finish) {
    if (restart_) {
        Restart();
        restart_ = false;
    }
    // A member that a failed write cut short is given up: the next file begins a new one.
    restart_ = true;
    while (true) {
        std::span<char> output(room_.get(), kRoom);
        const bool ended = Deflate(input, output, finish);
        std::string_view produced(room_.get(), kRoom - output.size());
        target.WriteAll(produced);
        // A full room may leave more behind; otherwise the input is used up.
        if (ended || (!output.empty() && input.empty() && !finish)) break;
    }
    restart_ = finish;
}

void TDeflater::Write(std::string_view bytes, const TFileHandle& target) {
    if (!bytes.empty()) Run(bytes, target, false);
}

void TDeflater::Finish(const TFileHandle& target) { Run({}, target, true); }
