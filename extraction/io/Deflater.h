// Compression of a target, one member (gzip's member, xz's or bzip2's stream, zstd's frame) for
// each file, as the formats' own tools write them.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "io/FileHandle.h"

// Compresses what is written and writes what comes out to the target. The core is only given one
// by the programs that compress (the command line and the Python module), so that the window
// links no compression library. What it needs to compress on the caller's thread is allocated
// when it is made, before any target exists; a member that has ended leaves it ready for the next.
class TDeflater {
  public:
    virtual ~TDeflater() = default;

    // Compresses `bytes` into the running member, writing what comes out to `target` (not
    // necessarily all of it yet). Throws EInOutError when a write fails, EInterrupted when the
    // runs were asked to stop; the member is then given up, and the next Write begins a new one.
    virtual void Write(std::string_view bytes, const TFileHandle& target) = 0;
    // Ends the member, writing the rest of it and its trailer to `target`; the next Write begins
    // a new one. Throws as Write does.
    virtual void Finish(const TFileHandle& target) = 0;
};

// A compressor driven through a room of its output: each full room is written out.
class TStreamDeflater : public TDeflater {
  public:
    TStreamDeflater();
    TStreamDeflater(const TStreamDeflater&) = delete;
    TStreamDeflater& operator=(const TStreamDeflater&) = delete;

    void Write(std::string_view bytes, const TFileHandle& target) override;
    void Finish(const TFileHandle& target) override;

  protected:
    // Takes bytes from the front of `input` and writes the compressed data to the front of
    // `output`, advancing both, until one of them is used up; with `finish` the member is ended.
    // Returns whether the member has ended (only with `finish`).
    virtual bool Deflate(std::string_view& input, std::span<char>& output, bool finish) = 0;
    // Makes ready for a new member.
    virtual void Restart() = 0;

  private:
    // Runs Deflate until `input` is used up (and with `finish`, the member ended), writing out
    // each full room, and what is in it at the end.
    void Run(std::string_view input, const TFileHandle& target, bool finish);

    static constexpr std::size_t kRoom = std::size_t{1} << 16;
    std::unique_ptr<char[]> room_;
    bool restart_ = false;  // a member has ended, and the next one is not begun yet
};
