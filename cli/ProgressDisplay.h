// The progress line of a long batch on a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// One line that tells which source of how many is being read and how far: "[2/15] 87.0 MiB of
// 256.0 MiB (33%) records/P01.gb", or only the bytes read where the size is not known. It shows
// only when the work is long: several sources, or a source over 64 MiB. It is redrawn at most
// ten times a second, never wider than the terminal, and removed by Clear.
class TProgressDisplay {
  public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;

    TProgressDisplay(std::FILE* terminal, std::size_t sourceCount,
                     TClock clock = std::chrono::steady_clock::now);

    // A new source, numbered from 1; `size` is known for a regular file.
    void BeginSource(std::size_t number, std::string_view name, std::optional<std::uint64_t> size);

    // How many bytes of the current source have been read.
    void Update(std::uint64_t bytesRead);

    // Removes the line, so that a message or the shell's prompt starts on an empty line.
    void Clear();

  private:
    void DrawWhenDue();
    std::string Line() const;

    std::FILE* terminal_;
    std::size_t sourceCount_;
    TClock clock_;
    std::size_t number_ = 0;
    std::string name_;
    std::optional<std::uint64_t> size_;
    std::uint64_t bytesRead_ = 0;
    bool long_ = false;
    bool shown_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastDraw_;
};

// "512 B", "12.3 KiB", "87.0 MiB", "2.0 GiB".
std::string ByteCountText(std::uint64_t bytes);
