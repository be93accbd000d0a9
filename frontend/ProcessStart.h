// What every program built on the core does first.
#pragma once

// Sets up what the runs rely on, before anything else is opened:
// - each of the standard descriptors 0, 1 and 2 that the caller left closed is opened on
//   /dev/null (for reading, and for writing, in that order), so that no file a run opens takes
//   its number: a target on descriptor 2 would receive the program's own messages, a source on
//   descriptor 1 would be the target of "-o -". When /dev/null cannot be opened, the process
//   ends at once with status 1, since nothing it opened afterwards would be safe;
// - the signals by which the kernel would end the process for a fault of one run are ignored:
//   SIGPIPE (the reader of a target pipe has gone) and SIGXFSZ (a write past the file-size
//   limit). The write then fails with EPIPE or EFBIG, and the run ends with its error while the
//   program goes on.
// Call it first thing from the main function of every front end.
void InitializeProcess();
