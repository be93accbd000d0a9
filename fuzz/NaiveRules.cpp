#include "NaiveRules.h"

#include <optional>

#include "Errors.h"

namespace naive {

namespace {

constexpr std::int64_t kTwoTo32 = std::int64_t{1} << 32;
constexpr std::int64_t kTwoTo31 = std::int64_t{1} << 31;

// The 32-bit two's-complement value with the same low 32 bits as `value`.
std::int64_t Wrap(std::int64_t value) {
    std::int64_t low = value % kTwoTo32;
    if (low < 0) low += kTwoTo32;
    return low >= kTwoTo31 ? low - kTwoTo32 : low;
}

int HexDigit(char c) {
    const std::string_view digits = "0123456789abcdef";
    const std::string_view upper = "0123456789ABCDEF";
    if (digits.find(c) != std::string_view::npos) return static_cast<int>(digits.find(c));
    if (upper.find(c) != std::string_view::npos) return static_cast<int>(upper.find(c));
    return -1;
}

std::string WithoutSpacesAndDigits(std::string_view line) {
    std::string rest;
    for (const char c : line) {
        if (c != ' ' && !(c >= '0' && c <= '9')) rest += c;
    }
    return rest;
}

}  // namespace

std::int32_t ConvertText(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    const std::string_view rest = text.substr(at);

    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (!rest.starts_with(prefix)) continue;
        std::string_view digits = rest.substr(prefix.size());
        if (digits.empty()) throw EConvertError(text);
        for (const char c : digits) {
            if (HexDigit(c) < 0) throw EConvertError(text);
        }
        while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
        if (digits.size() > 8) throw EConvertError(text);
        std::int64_t value = 0;
        for (const char c : digits) value = value * 16 + HexDigit(c);
        return static_cast<std::int32_t>(Wrap(value));
    }

    std::string_view digits = rest;
    bool negative = false;
    if (digits.starts_with('+') || digits.starts_with('-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) throw EConvertError(text);
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') throw EConvertError(text);
        value = value * 10 + (c - '0');
        if (value > kTwoTo31) throw EConvertError(text);
    }
    if (negative) value = -value;
    if (value < -kTwoTo31 || value > kTwoTo31 - 1) throw EConvertError(text);
    return static_cast<std::int32_t>(value);
}

// Whether `line`'s first word, up to a space, a TAB or its end, is `word`.
bool FirstWordIs(std::string_view line, std::string_view word) {
    return line == word ||
           (line.starts_with(word) && (line[word.size()] == ' ' || line[word.size()] == '\t'));
}

bool IsStartMarker(TExtractionMethod method, std::string_view line) {
    if (method == emNcbiOptimized) return line == "ORIGIN      ";
    if (method == emAuto) return FirstWordIs(line, "ORIGIN") || FirstWordIs(line, "SQ");
    std::string_view trimmed = line;
    while (trimmed.ends_with(' ')) trimmed.remove_suffix(1);
    return trimmed == "ORIGIN";
}

TLineResult ProcessSequenceLine(TExtractionMethod method, std::string_view line,
                                const TColumnParameters& parameters) {
    TLineResult result;
    if (method == emIntelligent || method == emAuto) {
        result.Bytes = WithoutSpacesAndDigits(line);
        if (result.Bytes == "//") {
            result.IsEndMarker = true;
            result.Bytes.clear();
        }
        return result;
    }
    if (line == "//") {
        result.IsEndMarker = true;
        return result;
    }
    // A value is converted when a position first needs it; as the texts do not change, later
    // positions take the same value.
    std::optional<std::int64_t> indentation;
    std::optional<std::int64_t> blockLength;
    std::optional<std::int64_t> blockSeparation;
    const auto length = static_cast<std::int64_t>(line.size());
    for (std::int64_t position = 1; position <= length; ++position) {
        if (!indentation) indentation = ConvertText(parameters.Indentation);
        if (position <= *indentation) continue;
        if (!blockLength) blockLength = ConvertText(parameters.BlockLength);
        if (!blockSeparation) blockSeparation = ConvertText(parameters.BlockSeparation);
        const std::int64_t difference = Wrap(position - *indentation);
        const std::int64_t divisor = Wrap(*blockLength + *blockSeparation);
        if (divisor == 0) throw EDivByZero();
        // C++'s % truncates toward zero, as the rule's remainder does.
        if (difference % divisor != 0) result.Bytes += line[static_cast<std::size_t>(position - 1)];
    }
    return result;
}

std::vector<std::string> SplitLines(std::string_view bytes, TExtractionMethod method) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (c == '\r' && method == emAuto) {
            // CR, LF and CR LF each end a line.
            lines.push_back(line);
            line.clear();
            if (at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
            continue;
        }
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool BeginsRecord(std::string_view line) {
    return (line.starts_with("LOCUS") && line.size() > 5 && (line[5] == ' ' || line[5] == '\t')) ||
           (line.starts_with("ID") && line.size() > 2 && (line[2] == ' ' || line[2] == '\t'));
}

// The record-layout method passes over the SQ lines that follow an SQ start marker at once:
// returns the first line after them.
std::size_t AfterSequenceHeaderLines(TExtractionMethod method,
                                     const std::vector<std::string>& lines,
                                     std::size_t startMarker) {
    std::size_t next = startMarker + 1;
    if (method != emAuto || !naive::FirstWordIs(lines[startMarker], "SQ")) return next;
    while (next < lines.size() && naive::FirstWordIs(lines[next], "SQ")) ++next;
    return next;
}

TRunOutcome RunExtraction(TExtractionMethod method, std::string_view source,
                          const TColumnParameters& parameters) {
    TRunOutcome outcome;
    const std::vector<std::string> lines = SplitLines(source, method);
    std::size_t next = 0;
    while (next < lines.size() && !naive::IsStartMarker(method, lines[next])) ++next;
    if (next == lines.size()) {
        // The column method names an ORIGIN line that only the filter would take.
        bool filterWouldStart = false;
        for (const std::string& line : lines) {
            filterWouldStart = filterWouldStart || naive::IsStartMarker(emIntelligent, line);
        }
        outcome.Error = method == emNcbiOptimized && filterWouldStart ? LooseStartMarkerFailure()
                                                                      : NoStartMarkerFailure();
        return outcome;
    }
    outcome.TargetExists = true;
    for (next = AfterSequenceHeaderLines(method, lines, next); next < lines.size(); ++next) {
        try {
            const TLineResult result = naive::ProcessSequenceLine(method, lines[next], parameters);
            if (result.IsEndMarker) return outcome;
            outcome.Target += result.Bytes;
        } catch (...) {
            outcome.Error = ::DescribeCurrentError();
            return outcome;
        }
    }
    outcome.Error = NoEndMarkerFailure();
    return outcome;
}

TRecordsOutcome RunAllRecords(TExtractionMethod method, std::string_view source,
                              const TColumnParameters& parameters) {
    TRecordsOutcome outcome;
    const std::vector<std::string> lines = SplitLines(source, method);
    std::size_t next = 0;
    while (true) {
        while (next < lines.size() && !naive::IsStartMarker(method, lines[next])) ++next;
        if (next == lines.size()) break;
        outcome.Chains.emplace_back();
        bool ended = false;
        for (next = AfterSequenceHeaderLines(method, lines, next); next < lines.size() && !ended;
             ++next) {
            // The next record's first line ends this one, and is searched from.
            if (BeginsRecord(lines[next])) {
                ended = true;
                break;
            }
            try {
                const TLineResult result =
                    naive::ProcessSequenceLine(method, lines[next], parameters);
                ended = result.IsEndMarker;
                if (!ended) outcome.Chains.back() += result.Bytes;
            } catch (...) {
                outcome.Error = ::DescribeCurrentError();
                return outcome;
            }
        }
        if (!ended) {
            outcome.Error = NoEndMarkerFailure();
            return outcome;
        }
    }
    if (outcome.Chains.empty()) {
        outcome.Error = naive::RunExtraction(method, source, parameters).Error;
    }
    return outcome;
}

}  // namespace naive
