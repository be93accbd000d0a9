// The global allocation functions of a test that links the library failing_allocation: every
// allocation, in each of its forms, asks AllocationFails() first and fails when it says so, the
// throwing forms with std::bad_alloc, the others with nullptr (as the compression libraries'
// allocators ask for them). Memory comes from malloc and goes back to free.
#pragma once

// Whether the allocation about to be made fails. The test defines it; it must not allocate.
bool AllocationFails() noexcept;
