#include "ExtractionMethods.h"

#include "LineSteps.h"

bool IsStartMarker(TExtractionMethod method, std::string_view line) {
    TStartMarkerTest test(method);
    test.Feed(line);
    return test.EndLine();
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
