// The extraction rules restated as plainly as they are described, one position and one byte at a
// time, without any of the core's shortcuts: the fuzz targets check the core against them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "RunOutcome.h"
#include "methods/ExtractionMethods.h"

namespace naive {

// The parameter text's value; throws EConvertError.
std::int32_t ConvertText(std::string_view text);

bool IsStartMarker(TExtractionMethod method, std::string_view line);

// One sequence line; throws EConvertError or EDivByZero exactly where the rules need a value.
TLineResult ProcessSequenceLine(TExtractionMethod method, std::string_view line,
                                const TColumnParameters& parameters);

// The lines of a file under the reading convention of `method`: every CR dropped and a line ends
// at LF (the record-layout method: CR, LF and CR LF each end a line), and a last line without its
// end still counts when it holds a byte.
std::vector<std::string> SplitLines(std::string_view bytes,
                                    TExtractionMethod method = emNcbiOptimized);

// Whether a line begins a record, which in a run of all records ends the record before it.
bool BeginsRecord(std::string_view line);

// The run over a source holding `source`, into a target that did not exist before.
TRunOutcome RunExtraction(TExtractionMethod method, std::string_view source,
                          const TColumnParameters& parameters);

// A run of every record: the error that ended it (empty on success) and the chain of every record
// that began, one cut short by the error or by the next record's first line included.
struct TRecordsOutcome {
    std::string Error;
    std::vector<std::string> Chains;

    bool operator==(const TRecordsOutcome&) const = default;
};

TRecordsOutcome RunAllRecords(TExtractionMethod method, std::string_view source,
                              const TColumnParameters& parameters);

}  // namespace naive
