// Chains committed into a caller's memory: nothing reaches the attached file, lines and case are
// made as for a file, what was committed for the file before reaches it first, and the writer
// goes back to its file afterwards.
#include <algorithm>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Errors.h"
#include "io/ChainWriter.h"
#include "io/FileHandle.h"

namespace {

TFileHandle MemoryFile() { return TFileHandle(::memfd_create("chain-writer-test", MFD_CLOEXEC)); }

std::string ContentOf(const TFileHandle& file) {
    std::string content(1 << 16, '\0');
    const ssize_t count = ::pread(file.Descriptor(), content.data(), content.size(), 0);
    content.resize(count < 0 ? 0 : static_cast<std::size_t>(count));
    return content;
}

// Far more than the writer's block, committed in parts of several sizes.
std::string LongLetters() {
    std::string letters;
    for (int part = 0; letters.size() < 5000; ++part) {
        letters += std::string(static_cast<std::size_t>(part % 37 + 1),
                               static_cast<char>('a' + part % 26));
    }
    return letters;
}

void Commit(TChainWriter& writer, std::string_view letters) {
    for (std::size_t at = 0; at < letters.size(); at += 7) {
        const std::string_view part = letters.substr(at, 7);
        char* room = writer.Reserve(part.size());
        room = std::copy(part.begin(), part.end(), room);
        writer.Commit(room);
    }
}

TEST(ChainWriterTest, CollectsIntoMemoryGrownAsNeededAndWritesNothingOut) {
    const TFileHandle file = MemoryFile();
    ASSERT_TRUE(file.IsOpen());
    const std::string letters = LongLetters();
    std::string raised = letters;
    for (char& letter : raised) letter = static_cast<char>(letter - 'a' + 'A');
    struct TCase {
        std::size_t Width;
        bool Raise;
        std::string Expected;
    };
    // An LF goes before every byte past a full line; the last line is ended by the caller.
    std::string inLines;
    for (std::size_t at = 0; at < letters.size(); at += 60) {
        if (at > 0) inLines += '\n';
        inLines += letters.substr(at, 60);
    }
    const TCase cases[] = {{0, false, letters}, {0, true, raised}, {60, false, inLines}};
    for (const TCase& check : cases) {
        TChainWriter writer(16, 64);
        writer.Attach(file);
        TChainMemory collected;
        writer.CollectInto(collected);
        writer.BreakLines(check.Width);
        writer.RaiseCase(check.Raise);
        Commit(writer, letters);
        writer.Flush();
        ASSERT_EQ(writer.Position(), check.Expected.size());
        writer.EndCollecting();
        EXPECT_EQ(collected.Committed(), check.Expected);
        EXPECT_EQ(ContentOf(file), "");
    }
}

TEST(ChainWriterTest, MemoryGivenAgainIsWrittenOverAndTheFileTakesWhatFollows) {
    const TFileHandle file = MemoryFile();
    ASSERT_TRUE(file.IsOpen());
    const std::string letters = LongLetters();
    TChainWriter writer(16, 64);
    TChainMemory collected;
    writer.CollectInto(collected);
    Commit(writer, letters);
    const std::size_t grown = collected.Capacity;
    writer.CollectInto(collected);
    EXPECT_EQ(writer.Position(), 0U);
    Commit(writer, "mnop");
    EXPECT_EQ(writer.Position(), 4U);
    EXPECT_EQ(collected.Capacity, grown);
    EXPECT_EQ(std::string_view(collected.Bytes.get(), 24), "mnop" + letters.substr(4, 20));

    writer.EndCollecting();
    EXPECT_EQ(collected.Committed(), "mnop");
    writer.Attach(file);
    Commit(writer, letters);
    writer.Flush();
    EXPECT_EQ(writer.Position(), letters.size());
    EXPECT_EQ(ContentOf(file), letters);
    EXPECT_EQ(std::string_view(collected.Bytes.get(), 4), "mnop");
}

// Blocks handed to the writing thread, and what is still in the buffer, reach the file before
// the writer collects; what it collects and what follows for the file go where they belong.
TEST(ChainWriterTest, WhatWasCommittedForTheFileIsWrittenBeforeCollecting) {
    const TFileHandle file = MemoryFile();
    ASSERT_TRUE(file.IsOpen());
    const std::string letters = LongLetters();
    TChainWriter writer(16, 64);
    writer.WriteBehind(2);
    writer.Attach(file);
    Commit(writer, letters);
    ASSERT_GT(writer.Flushed(), 0U);  // blocks went to the writing thread
    ASSERT_LT(writer.Flushed(), letters.size());

    TChainMemory collected;
    writer.CollectInto(collected);
    EXPECT_EQ(writer.Position(), 0U);
    EXPECT_EQ(ContentOf(file), letters);
    Commit(writer, "mnop");
    writer.EndCollecting();
    EXPECT_EQ(collected.Committed(), "mnop");
    EXPECT_EQ(writer.Position(), letters.size());

    Commit(writer, letters);
    writer.Flush();
    EXPECT_EQ(ContentOf(file), letters + letters);
}

// A block the writing thread fails to write is raised by the commit after it or, when it fails
// later, by the call that would leave the file; the writer then goes on with its buffer, not
// with the memory.
TEST(ChainWriterTest, AWriteThatFailsBeforeCollectingIsRaisedAndNothingIsCollected) {
    char name[] = "/tmp/chain-writer-test-XXXXXX";
    const int created = ::mkstemp(name);
    ASSERT_GE(created, 0);
    ::close(created);
    const TFileHandle file(::open(name, O_RDONLY | O_CLOEXEC));
    ::unlink(name);
    ASSERT_TRUE(file.IsOpen());
    const std::string letters = LongLetters();
    TChainWriter writer(16, 64);
    writer.WriteBehind(2);
    writer.Attach(file);
    try {
        Commit(writer, letters.substr(0, 35));  // one block handed over, the rest buffered
    } catch (const EInOutError&) {
        // The thread failed before the next block was handed over.
    }
    ASSERT_GT(writer.Position(), writer.Flushed());
    TChainMemory collected;
    EXPECT_THROW(writer.CollectInto(collected), EInOutError);
    writer.DropFrom(writer.Flushed());
    Commit(writer, "mnop");
    EXPECT_EQ(writer.Position(), writer.Flushed() + 4);
    EXPECT_EQ(collected.Capacity, 0U);
    EXPECT_EQ(collected.Size, 0U);
}

}  // namespace
