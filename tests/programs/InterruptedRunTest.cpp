// A command-line run stopped by SIGINT, SIGTERM or SIGHUP while it waits in the middle of a
// sequence section, its source a named pipe that the test holds open: the target being written
// is removed, what was finished before stays, and the program ends by the signal, as the shell
// must see it.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "Records.h"
#include "TempFolder.h"
#include "io/FileHandle.h"

namespace {

using namespace std::chrono_literals;

// The beginning of a record up to the middle of its sequence section.
constexpr std::string_view kRecordHead =
    "LOCUS       HELD\n"
    "ORIGIN      \n"
    "        1 gatcctccat atacaacggt atctccacct caggtttaga tctcaacaac ggaaccattg\n";

std::string ReadAll(int descriptor) {
    std::string bytes;
    char buffer[4096];
    for (off_t offset = 0;;) {
        const ssize_t count = ::pread(descriptor, buffer, sizeof buffer, offset);
        if (count <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
        offset += count;
    }
    return bytes;
}

// Where the program's standard output goes.
enum TOutput {
    toCaptured,
    toFile,        // the regular file "stdout.txt"
    toUnreadPipe,  // a pipe that the test never reads, so that writing it waits once it is full
};

struct TStopCase {
    const char* Name;
    int Signal;
    std::vector<std::string> Arguments;         // the named pipe is "src.fifo"
    std::map<std::string, std::string> Before;  // files of the folder before the run
    // The file whose existence shows that the record being held has begun.
    std::string Begun;
    TOutput Output = toCaptured;
    // Every file of the folder afterwards but the named pipe, by name (folders with a slash).
    std::map<std::string, std::string> After;
    // The named pipe delivers the beginning of a record and then waits; without it the program
    // waits for the unread pipe of its output.
    bool HeldOnTheSource = true;
    // A source run beside the held one, whose file (of After) must be whole, and its thread
    // waiting, before the signal, so that it has ended.
    std::string Finished = {};
};

void PrintTo(const TStopCase& row, std::ostream* out) { *out << row.Name; }

class InterruptedRunTest : public TempFolder, public testing::WithParamInterface<TStopCase> {
  protected:
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder())) {
            const std::string name = entry.path().lexically_relative(Folder()).string();
            if (entry.is_directory()) {
                files[name + "/"] = "";
            } else if (entry.is_regular_file()) {
                files[name] = Read(entry.path().string());
            }
        }
        return files;
    }
};

TEST_P(InterruptedRunTest, RemovesTheTargetBeingWrittenAndEndsByTheSignal) {
    const TStopCase& row = GetParam();
    for (const auto& [name, bytes] : row.Before) {
        if (name.ends_with('/')) {
            std::filesystem::create_directory(PathOf(name));
        } else {
            Write(name, bytes);
        }
    }
    const std::string fifo = PathOf("src.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const TFileHandle errors(::memfd_create("errors", MFD_CLOEXEC));
    TFileHandle output;
    TFileHandle unread;
    if (row.Output == toFile) {
        output = TFileHandle(
            ::open(PathOf("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    } else if (int ends[2]; row.Output == toUnreadPipe && ::pipe2(ends, O_CLOEXEC) == 0) {
        unread = TFileHandle(ends[0]);
        output = TFileHandle(ends[1]);
    }
    TProgramStart start;
    start.Arguments = row.Arguments;
    start.WorkingFolder = Folder().string();
    start.Errors = errors.Descriptor();
    start.Output = output.IsOpen() ? output.Descriptor() : -1;
    const pid_t process = StartProgram(RAVELIND_EXTRACT_PROGRAM, start);
    ASSERT_GT(process, 0);
    output = TFileHandle();

    // The named pipe's writer opens once the program reads it, and then stays, delivering no
    // more than the beginning of a record.
    TFileHandle writer;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (row.HeldOnTheSource && !writer.IsOpen() && std::chrono::steady_clock::now() < deadline) {
        writer = TFileHandle(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (!writer.IsOpen()) std::this_thread::sleep_for(2ms);
    }
    bool held = false;
    if (writer.IsOpen() || !row.HeldOnTheSource) {
        std::string_view head = kRecordHead;
        if (writer.IsOpen()) writer.WriteAll(head);
        while (!held && std::chrono::steady_clock::now() < deadline) {
            held = Exists(PathOf(row.Begun)) && StateOf(process) == 'S' &&
                   (row.Finished.empty() ||
                    (Exists(PathOf(row.Finished)) &&
                     Read(PathOf(row.Finished)) == row.After.at(row.Finished) &&
                     EveryThreadWaits(process)));
            if (!held) std::this_thread::sleep_for(2ms);
        }
    }
    if (held) ::kill(process, row.Signal);
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline + 10s) {
        ended = ::waitpid(process, &status, WNOHANG) == process;
        if (!ended) std::this_thread::sleep_for(2ms);
    }
    if (!ended) {
        ::kill(process, SIGKILL);
        ::waitpid(process, &status, 0);
    }
    ASSERT_TRUE(held) << "the program never waited in the record's section";
    ASSERT_TRUE(ended) << "the program did not stop";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.Signal) << "status " << status;
    EXPECT_EQ(ReadAll(errors.Descriptor()), "");
    std::map<std::string, std::string> after = Files();
    EXPECT_EQ(after, row.After);
}

const std::string kSmall(kSmallRecord);
const std::string kResidues(kSmallResidues);
const std::string kLong = LongRecord(4000).Record;
// A chain of more than a megabyte: a compressed target's blocks are on threads of their own.
const std::string kLarger = LongRecord(20000).Record;

const TStopCase kCases[] = {
    {"InterruptedCreatedTargetGoes",
     SIGINT,
     {"-o", "chain.ptn", "src.fifo"},
     {},
     "chain.ptn",
     toCaptured,
     {}},
    {"TerminatedEmptiedTargetGoes",
     SIGTERM,
     {"-o", "chain.ptn", "src.fifo"},
     {{"chain.ptn", "an older chain"}},
     "chain.ptn",
     toCaptured,
     {}},
    {"HungUpNamedAfterTheSource", SIGHUP, {"src.fifo"}, {}, "src.ptn", toCaptured, {}},
    // The first record's file is complete and closed: only the held record's goes.
    {"EarlierRecordsStay",
     SIGTERM,
     {"-a", "-d", "out", "first.gb", "src.fifo"},
     {{"out/", ""}, {"first.gb", kSmall}},
     "out/src.HELD.ptn",
     toCaptured,
     {{"first.gb", kSmall}, {"out/", ""}, {"out/first.SMALL.ptn", kResidues}}},
    // The FASTA file holds the entries of every source so far; all of it was written in this run.
    {"TheSharedFastaFileGoes",
     SIGINT,
     {"-f", "-o", "all.fasta", "first.gb", "src.fifo"},
     {{"first.gb", kSmall}},
     "all.fasta",
     toCaptured,
     {{"first.gb", kSmall}}},
    // A compressed FASTA file goes as a plain one does, while its compressor's threads work.
    {"TheSharedGzipFileGoes",
     SIGINT,
     {"-f", "-o", "all.fa.gz", "large.gb", "src.fifo"},
     {{"large.gb", kLarger}},
     "all.fa.gz",
     toCaptured,
     {{"large.gb", kLarger}}},
    {"TheSharedXzFileGoes",
     SIGTERM,
     {"-f", "-o", "all.fa.xz", "large.gb", "src.fifo"},
     {{"large.gb", kLarger}},
     "all.fa.xz",
     toCaptured,
     {{"large.gb", kLarger}}},
    // The features' file of every source goes as the FASTA file does, and one named after its
    // source as a chain file does.
    {"TheSharedFeaturesFileGoes",
     SIGINT,
     {"--cds", "-o", "all.ffn", "first.gb", "src.fifo"},
     {{"first.gb", kSmall}},
     "all.ffn",
     toCaptured,
     {{"first.gb", kSmall}}},
    {"TheProteinsFileGoes", SIGTERM, {"--proteins", "src.fifo"}, {}, "src.faa", toCaptured, {}},
    // Sources side by side: the shared FASTA file, written up to the held source, goes; the
    // entries of the sources after it, which wait in files without a name, leave nothing behind.
    {"SideBySideTheSharedFastaFileGoes",
     SIGINT,
     {"-j", "4", "-f", "-o", "all.fasta", "first.gb", "src.fifo", "third.gb"},
     {{"first.gb", kSmall}, {"third.gb", kSmall}},
     "all.fasta",
     toCaptured,
     {{"first.gb", kSmall}, {"third.gb", kSmall}}},
    {"SideBySideTheHeldRecordsFileGoes",
     SIGTERM,
     {"-j", "2", "-a", "-d", "out", "first.gb", "src.fifo"},
     {{"out/", ""}, {"first.gb", kSmall}},
     "out/src.HELD.ptn",
     toCaptured,
     {{"first.gb", kSmall}, {"out/", ""}, {"out/first.SMALL.ptn", kResidues}},
     true,
     "out/first.SMALL.ptn"},
    // Standard output is never removed, whatever file the shell opened for it.
    {"StandardOutputStays",
     SIGTERM,
     {"-o", "-", "src.fifo"},
     {},
     "stdout.txt",
     toFile,
     {{"stdout.txt", ""}}},
    // A chain longer than a pipe holds: the program waits to write standard output.
    {"WaitingToWriteAPipe",
     SIGTERM,
     {"-o", "-", "long.gb"},
     {{"long.gb", kLong}},
     "long.gb",
     toUnreadPipe,
     {{"long.gb", kLong}},
     false},
};

std::string CaseName(const testing::TestParamInfo<TStopCase>& param) { return param.param.Name; }

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRunTest, testing::ValuesIn(kCases), CaseName);

}  // namespace
