// The rules a request must keep before a batch opens any file.
#pragma once

#include "BatchRequest.h"

// A column method's parameter that does not convert, named by its option: "--indentation: '1O'
// is not a valid integer value".
class EInvalidParameterText : public EUsageError {
  public:
    using EUsageError::EUsageError;
};

// Throws EUsageError for a request that cannot be run as asked: an empty --directory, "-" given
// twice, --output with several sources or with --all-records (both need --fasta), standard input
// with --all-records but neither --fasta nor --directory, --ids reading standard input when a
// SOURCE does too, an --id that holds a line break or is empty, a column method's parameter that
// does not convert ("--indentation: '1O' is not a valid integer value") or that another method
// would leave unused, and --gzip where no target is standard output.
void CheckRequest(const TBatchRequest& request);
