// Drawing the progress line.
#include "ProgressDisplay.h"

#include <sys/ioctl.h>

#include "Translation.h"

namespace {

constexpr std::uint64_t kLongSource = std::uint64_t{64} << 20;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr std::size_t kDefaultColumns = 80;

std::size_t TerminalColumns(std::FILE* terminal) {
    winsize size{};
    if (::ioctl(::fileno(terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return kDefaultColumns;
}

// Cuts `line` to at most `limit` bytes without splitting a UTF-8 sequence; a character never
// takes fewer columns than bytes, so the line then fits `limit` columns.
void CutToWidth(std::string& line, std::size_t limit) {
    if (line.size() <= limit) return;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0U) == 0x80U) --end;
    line.resize(end);
}

}  // namespace

std::string ByteCountText(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

TProgressDisplay::TProgressDisplay(std::FILE* terminal, std::size_t sourceCount, TClock clock)
    : terminal_(terminal), sourceCount_(sourceCount), clock_(std::move(clock)) {}

void TProgressDisplay::BeginSource(std::size_t number, std::string_view name,
                                   std::optional<std::uint64_t> size) {
    number_ = number;
    name_ = name;
    size_ = size;
    bytesRead_ = 0;
    long_ = sourceCount_ > 1 || (size && *size > kLongSource);
    DrawWhenDue();
}

void TProgressDisplay::Update(std::uint64_t bytesRead) {
    bytesRead_ = bytesRead;
    // A pipe of unknown length shows itself long once it has given that much.
    if (bytesRead > kLongSource) long_ = true;
    DrawWhenDue();
}

void TProgressDisplay::Clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", terminal_);
    std::fflush(terminal_);
    shown_ = false;
}

void TProgressDisplay::DrawWhenDue() {
    if (!long_) return;
    const auto now = clock_();
    if (lastDraw_ && now - *lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    std::string line = Line();
    // The cursor must stay on the line for the next redraw: the last column is left free.
    CutToWidth(line, TerminalColumns(terminal_) - 1);
    std::fputc('\r', terminal_);
    std::fwrite(line.data(), 1, line.size(), terminal_);
    std::fputs("\033[K", terminal_);
    std::fflush(terminal_);
    shown_ = true;
}

std::string TProgressDisplay::Line() const {
    // A name may hold any byte; a control character would move the cursor.
    std::string name;
    for (const char byte : name_) {
        name += static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F ? '?' : byte;
    }
    const std::string number = std::to_string(number_);
    const std::string count = std::to_string(sourceCount_);
    const std::string read = ByteCountText(bytesRead_);
    if (!size_) return Format("[%s/%s] %s %s", {number, count, read, name});
    const std::uint64_t percent = *size_ == 0 ? 100 : bytesRead_ * 100 / *size_;
    // TRANSLATORS: the progress line: source number, sources in all, bytes read, the source's
    // size, the percentage read, the source's name.
    return Format(_("[%s/%s] %s of %s (%s%%) %s"),
                  {number, count, read, ByteCountText(*size_), std::to_string(percent), name});
}
