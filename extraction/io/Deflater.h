// Compression of a target into gzip data, one member for each file, as `gzip -c` writes it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "io/FileHandle.h"

// Compresses what is written and writes what comes out to the target. Its room is allocated when
// it is made, before any target exists; a member that has ended leaves it ready for the next.
class TDeflater {
  public:
    TDeflater();
    virtual ~TDeflater() = default;
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    // Compresses `bytes` into the running member, writing what comes out to `target` (not
    // necessarily all of it yet). Throws EInOutError when a write fails.
    void Write(std::string_view bytes, const TFileHandle& target);
    // Ends the member, writing the rest of it and its trailer to `target`; the next Write begins
    // a new one. Throws EInOutError when a write fails.
    void Finish(const TFileHandle& target);

  protected:
    // Takes bytes from the front of `input` and writes the compressed data to the front of
    // `output`, advancing both, until one of them is used up; with `finish` the member is ended.
    // Returns whether the member has ended (only with `finish`).
    virtual bool Deflate(std::string_view& input, std::span<char>& output, bool finish) = 0;
    // Makes ready for a new member.
    virtual void Restart() = 0;

  private:
    // Runs Deflate until `input` is used up (and with `finish`, the member ended), writing out
    // each full room.
    void Run(std::string_view input, const TFileHandle& target, bool finish);

    static constexpr std::size_t kRoom = std::size_t{1} << 16;
    std::unique_ptr<char[]> room_;
    bool restart_ = false;  // a member has ended, and the next one is not begun yet
};

// Makes a compressor. The core only takes one from the programs that compress (the command
// line), so that the window links no compression library.
using TDeflaterFactory = std::function<std::unique_ptr<TDeflater>()>;
