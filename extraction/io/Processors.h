// How many processors the run may use, for the codecs that work on threads.
#pragma once

// The processors this process may run on (as `taskset` or a container limits them), at least 1.
unsigned AvailableProcessors() noexcept;
