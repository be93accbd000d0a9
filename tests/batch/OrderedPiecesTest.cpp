// Pieces made on several threads and written in their order, in bounded room.
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OrderedPieces.h"

namespace {

// A piece's bytes: its number, as many times as its number modulo 7 says (none for some), so
// that pieces differ in length and some are empty.
std::string BytesOf(std::size_t piece) {
    std::string bytes;
    for (std::size_t time = 0; time < piece % 7; ++time) bytes += std::to_string(piece) + ';';
    return bytes;
}

// Every piece reaches `write` once, in its order, whatever the number of threads and pieces;
// no more pieces are made ahead of the writing than two a thread.
TEST(OrderedPieces, EveryPieceIsWrittenOnceInItsOrderInBoundedRoom) {
    const struct {
        std::size_t Pieces;
        std::size_t Threads;
    } cases[] = {{0, 4}, {1, 4}, {2, 0}, {3, 1}, {5, 2}, {7, 8}, {200, 3}, {2000, 4}};
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.Pieces << " pieces, " << row.Threads << " threads");
        std::atomic<std::size_t> begun = 0;
        std::atomic<std::size_t> aheadMost = 0;
        std::atomic<std::size_t> written = 0;
        std::string expected;
        for (std::size_t piece = 0; piece < row.Pieces; ++piece) expected += BytesOf(piece);
        std::string all;
        MakePiecesInOrder(
            row.Pieces, row.Threads, 16,
            [&](std::size_t piece, std::string& into) {
                EXPECT_TRUE(into.empty());
                const std::size_t ahead = ++begun - written;
                std::size_t most = aheadMost.load();
                while (ahead > most && !aheadMost.compare_exchange_weak(most, ahead)) {
                }
                // A thread now and then slow, so that pieces are made out of their order.
                if (piece % 3 == 0) std::this_thread::yield();
                into = BytesOf(piece);
            },
            [&](std::string_view bytes) {
                all += bytes;
                ++written;
            });
        EXPECT_EQ(all, expected);
        EXPECT_EQ(written, row.Pieces);
        EXPECT_LE(aheadMost.load(), 2 * std::max<std::size_t>(row.Threads, 1));
    }
}

// A piece that cannot be made, or a write that fails: the call ends with its exception, the
// pieces before it written, the threads ended.
TEST(OrderedPieces, AFailureEndsTheCallWithThePiecesBeforeItWritten) {
    for (const bool inWrite : {false, true}) {
        SCOPED_TRACE(inWrite ? "write" : "make");
        std::string all;
        EXPECT_THROW(MakePiecesInOrder(
                         500, 4, 16,
                         [&](std::size_t piece, std::string& into) {
                             if (!inWrite && piece == 300) throw std::runtime_error("make");
                             into = std::to_string(piece) + ';';
                         },
                         [&](std::string_view bytes) {
                             if (inWrite && bytes == "300;") throw std::runtime_error("write");
                             all += bytes;
                         }),
                     std::runtime_error);
        std::string expected;
        for (int piece = 0; piece < 300; ++piece) expected += std::to_string(piece) + ';';
        EXPECT_EQ(all, expected);
    }
}

}  // namespace
