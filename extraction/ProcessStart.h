// What every program built on the core does first.
#pragma once

// Ignores the signals by which the kernel would end the process for a fault of one run: SIGPIPE
// (the reader of a target pipe has gone) and SIGXFSZ (a write past the file-size limit). The
// write then fails with EPIPE or EFBIG, and the run ends with its error while the program goes
// on. Call it before anything else, from the main function of every front end.
void InitializeProcess();
