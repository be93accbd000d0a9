// Writing compressed data out as it comes.
#include "io/Deflater.h"

TStreamDeflater::TStreamDeflater() : room_(new char[kRoom]) {}

void TStreamDeflater::Run(std::string_view input, const TFileHandle& target, bool finish) {
    if (restart_) {
        Restart();
        restart_ = false;
    }
    // A member that a failed write cut short is given up: the next file begins a new one.
    restart_ = true;
    std::size_t used = 0;
    while (true) {
        std::span<char> output(room_.get() + used, kRoom - used);
        const bool ended = Deflate(input, output, finish);
        used = kRoom - output.size();
        // A full room may leave more behind; otherwise the input is used up.
        const bool done = ended || (!output.empty() && input.empty() && !finish);
        if (used == kRoom || (done && used > 0)) {
            std::string_view produced(room_.get(), used);
            target.WriteAll(produced);
            used = 0;
        }
        if (done) break;
    }
    restart_ = finish;
}

void TStreamDeflater::Write(std::string_view bytes, const TFileHandle& target) {
    if (!bytes.empty()) Run(bytes, target, false);
}

void TStreamDeflater::Finish(const TFileHandle& target) { Run({}, target, true); }
