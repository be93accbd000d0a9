// Chains committed into a caller's memory: nothing reaches the attached file, lines and case are
// made as for a file, and the writer goes back to its file afterwards.
#include <algorithm>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
        writer.CollectInto(&collected);
        writer.BreakLines(check.Width);
        writer.RaiseCase(check.Raise);
        Commit(writer, letters);
        writer.Flush();
        ASSERT_EQ(writer.Position(), check.Expected.size());
        EXPECT_EQ(std::string_view(collected.Bytes.get(), writer.Position()), check.Expected);
        EXPECT_EQ(ContentOf(file), "");
    }
}

TEST(ChainWriterTest, MemoryGivenAgainIsWrittenOverAndTheFileTakesWhatFollows) {
    const TFileHandle file = MemoryFile();
    ASSERT_TRUE(file.IsOpen());
    const std::string letters = LongLetters();
    TChainWriter writer(16, 64);
    TChainMemory collected;
    writer.CollectInto(&collected);
    Commit(writer, letters);
    const std::size_t grown = collected.Capacity;
    writer.CollectInto(&collected);
    EXPECT_EQ(writer.Position(), 0U);
    Commit(writer, "mnop");
    EXPECT_EQ(writer.Position(), 4U);
    EXPECT_EQ(collected.Capacity, grown);
    EXPECT_EQ(std::string_view(collected.Bytes.get(), 24), "mnop" + letters.substr(4, 20));

    writer.CollectInto(nullptr);
    writer.Attach(file);
    Commit(writer, letters);
    writer.Flush();
    EXPECT_EQ(writer.Position(), letters.size());
    EXPECT_EQ(ContentOf(file), letters);
    EXPECT_EQ(std::string_view(collected.Bytes.get(), 4), "mnop");
}

}  // namespace
