// The start markers by method, and one sequence line by itself.
#include "methods/ExtractionMethods.h"

bool IsStartMarker(TExtractionMethod method, std::string_view line) {
    TStartMarkerTest test;
    test.Feed(line);
    return IsStartMarker(method, test.EndLine());
}

bool IsStartMarker(TExtractionMethod method, TOriginLine line) {
    switch (method) {
        case emNcbiOptimized:
            return line == olNcbiMarker;
        case emIntelligent:
            return line == olNcbiMarker || line == olLooseMarker;
        case emAuto:
            return IsAutoStartMarker(line);
    }
    return false;
}

TLineResult ProcessSequenceLine(TExtractionMethod method, std::string_view line,
                                const TColumnParameters& parameters) {
    TSequenceStep step(method, parameters);
    TLineResult result;
    result.Bytes.resize(TSequenceStep::Room(line.size()));
    char* out = result.Bytes.data();
    step.Feed(line, out);
    result.IsEndMarker = step.EndLine(out);
    result.Bytes.resize(static_cast<std::size_t>(out - result.Bytes.data()));
    return result;
}
