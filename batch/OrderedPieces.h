// Pieces of output made side by side on several threads and written out in their order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Makes the pieces 0 .. `pieces` - 1, each by `make(piece, into)` into an empty buffer (made
// with `room` bytes, which it may outgrow) on one of `threads` threads, the calling one among
// them, and hands each to `write` on the calling thread once every piece before it has been
// written. At most two pieces a thread are held at once, in buffers that are used again, so
// that the room taken stays that of a few pieces however many there are. With `threads` 1 or
// less, or when the system gives no thread, the calling thread makes them all, one after the
// other. An exception thrown by `make` or `write` stops the making and comes out of the call,
// after every thread has ended, the pieces before it written.
void MakePiecesInOrder(std::size_t pieces, std::size_t threads, std::size_t room,
                       const std::function<void(std::size_t piece, std::string& into)>& make,
                       const std::function<void(std::string_view bytes)>& write);
