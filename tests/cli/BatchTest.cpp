// What a batch of ravelind-extract guarantees before and while it runs: a source that is the
// shared FASTA file or a later record's file, a column parameter that does not convert, and a
// reader of standard output that has gone.
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CliTest.h"
#include "Gzip.h"
#include "ProgramRun.h"
#include "Records.h"
#include "TempFolder.h"
#include "io/FileHandle.h"

namespace {

constexpr const char* kUsageHint = "Try 'ravelind-extract --help' for more information.\n";

class BatchTest : public TCliTest {
  protected:
    static std::string UsageError(const std::string& reason) {
        return "ravelind-extract: " + reason + "\n" + kUsageHint;
    }
};

// Nothing is opened or written when a source is the one FASTA file of every source, whichever
// name it goes by and wherever it stands among the sources.
TEST_F(BatchTest, ASourceThatIsTheSharedFastaFileIsAUsageError) {
    const std::string a = Write("a.gb", kSmallRecord);
    const std::string c = Write("c.gb", kOtherRecord);
    std::filesystem::create_symlink("a.gb", Folder() / "link.gb");
    const struct {
        std::vector<std::string> Arguments;
        std::string Reason;
    } cases[] = {
        {{"-f", "-o", "a.gb", "c.gb", "a.gb"}, "--output a.gb is the SOURCE a.gb"},
        {{"-f", "-o", "a.gb", "a.gb", "c.gb"}, "--output a.gb is the SOURCE a.gb"},
        {{"-a", "-f", "-o", "link.gb", "c.gb", "./a.gb"}, "--output link.gb is the SOURCE ./a.gb"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Reason);
        const TProgramResult result = Extract(row.Arguments);
        EXPECT_EQ(result.ExitStatus, 2);
        EXPECT_EQ(result.Errors, UsageError(row.Reason));
        EXPECT_EQ(Read(a), kSmallRecord);
        EXPECT_EQ(Read(c), kOtherRecord);
    }
    // Standard output appended to a source.
    const TFileHandle output(::open(a.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    const TProgramResult result =
        Extract({"-f", "-o", "-", "c.gb", "a.gb"}, std::nullopt, output.Descriptor());
    EXPECT_EQ(result.ExitStatus, 2);
    EXPECT_EQ(result.Errors, UsageError("--output standard output is the SOURCE a.gb"));
    EXPECT_EQ(Read(a), kSmallRecord);
    // Standard input read from it.
    const TFileHandle input(::open(a.c_str(), O_RDONLY | O_CLOEXEC));
    TProgramStart start;
    start.Arguments = {"-f", "-o", "a.gb", "-"};
    start.WorkingFolder = Folder().string();
    start.Input = input.Descriptor();
    const TProgramResult fromInput = RunProgram(RAVELIND_EXTRACT_PROGRAM, start);
    EXPECT_EQ(fromInput.ExitStatus, 2);
    EXPECT_EQ(fromInput.Errors, UsageError("--output a.gb is the SOURCE standard input"));
    EXPECT_EQ(Read(a), kSmallRecord);
    // A copy that kept the source's time stamps looks like the source, as for any target, and
    // the refusal says so.
    std::filesystem::copy_file(a, PathOf("kept.gb"));
    std::filesystem::last_write_time(PathOf("kept.gb"), std::filesystem::last_write_time(a));
    const TProgramResult kept = Extract({"-f", "-o", "kept.gb", "c.gb", "a.gb"});
    EXPECT_EQ(kept.ExitStatus, 2);
    EXPECT_EQ(kept.Errors, UsageError("--output kept.gb looks like a copy of the SOURCE a.gb (same "
                                      "size, time stamp and first 64 KiB), so it is not replaced"));
    EXPECT_EQ(Read(PathOf("kept.gb")), kSmallRecord);
    // Another file of the same contents is no clash.
    Write("copy.fasta", kSmallRecord);
    EXPECT_EQ(
        Extract({"-f", "--keep-case", "-w", "0", "-o", "copy.fasta", "c.gb", "a.gb"}).ExitStatus,
        0);
    EXPECT_EQ(Read(PathOf("copy.fasta")),
              ">OTHER\nttttt\n>SMALL\n" + std::string(kSmallResidues) + "\n");
}

// A typo in a parameter of the column method must not cost an existing target its contents.
// A record's file is named only once its record is read: one that is a later source of the
// batch is refused as that record's target and left as it was, and the batch goes on.
TEST_F(BatchTest, ARecordFileThatIsALaterSourceIsLeftAsItWas) {
    Write("s.gb", std::string(kSmallRecord) + std::string(kOtherRecord));
    Write("s.SMALL.ptn", kOtherRecord);
    const TProgramResult result = Extract({"-q", "-a", "-d", ".", "s.gb", "s.SMALL.ptn"});
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Errors,
              TargetFailure("s.gb", "./s.SMALL.ptn", "the target is the SOURCE s.SMALL.ptn"));
    EXPECT_EQ(Read(PathOf("s.SMALL.ptn")), kOtherRecord);
    // The second source ran into files of its own.
    EXPECT_EQ(Read(PathOf("s.SMALL.OTHER.ptn")), "ttttt");
}

TEST_F(BatchTest, AColumnParameterThatDoesNotConvertIsAUsageError) {
    Write("P01.gb", kSmallRecord);
    Write("P01.ptn", "older");
    Write("P01.fasta", "older");
    const struct {
        std::vector<std::string> Arguments;
        std::string Reason;
    } cases[] = {
        {{"-m", "column", "-i", "1O", "P01.gb"},
         "--indentation: '1O' is not a valid integer value"},
        {{"-m", "column", "-s", "", "P01.gb"},
         "--block-separation: '' is not a valid integer value"},
        {{"-f", "--block-length", "x", "-m", "column", "P01.gb"},
         "--block-length: 'x' is not a valid integer value"},
        {{"-m", "column", "-b", "99999999999", "-"},
         "--block-length: '99999999999' is not a valid integer value"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Reason);
        const TProgramResult result = Extract(row.Arguments, std::string(kSmallRecord));
        EXPECT_EQ(result.ExitStatus, 2);
        EXPECT_EQ(result.Errors, UsageError(row.Reason));
        EXPECT_EQ(result.Output, "");
        EXPECT_EQ(Read(PathOf("P01.ptn")), "older");
        EXPECT_EQ(Read(PathOf("P01.fasta")), "older");
    }
    // The other methods would leave them unused: a usage error that names the column method,
    // whether the parameter converts or not.
    for (const char* method : {"filter", "auto"}) {
        for (const char* indentation : {"1O", "5"}) {
            const TProgramResult result = Extract({"-m", method, "-i", indentation, "P01.gb"});
            EXPECT_EQ(result.ExitStatus, 2);
            EXPECT_EQ(result.Errors, UsageError("--indentation needs -m column; the method is " +
                                                std::string(method)));
            EXPECT_EQ(Read(PathOf("P01.ptn")), "older");
        }
    }
}

// As the programs of a pipeline end when their reader has gone: at once, without a word, with
// the status SIGPIPE's default action would give.
TEST_F(BatchTest, StandardOutputWhoseReaderHasGoneEndsTheBatchQuietly) {
    Write("a.gb", std::string(kSmallRecord) + std::string(kSmallRecord));
    Write("b.gb", kSmallRecord);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-o", "-", "a.gb"},
          std::vector<std::string>{"-a", "-f", "-o", "-", "a.gb", "missing.gb", "b.gb"}}) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        TFileHandle writing(ends[1]);
        ::close(ends[0]);
        const TProgramResult result = Extract(arguments, std::nullopt, writing.Descriptor());
        EXPECT_EQ(result.ExitStatus, 141);
        EXPECT_EQ(result.Errors, "");
    }
}

// Any other target whose reader goes is an error of that target, as ever.
TEST_F(BatchTest, ANamedPipeWhoseReaderHasGoneStaysAnError) {
    // A chain longer than a pipe holds, so that the program still writes when the reader goes.
    const TBuiltRecord record = LongRecord(8000);
    Write("long.gb", record.Record);
    const std::string fifo = PathOf("chain.ptn");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TFileHandle reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader.IsOpen());
    ASSERT_EQ(::fcntl(reader.Descriptor(), F_SETFL, 0), 0);  // reads wait for bytes from now on
    const TFileHandle errors(
        ::open(PathOf("errors.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    TProgramStart start;
    start.Arguments = {"-o", "chain.ptn", "long.gb"};
    start.WorkingFolder = Folder().string();
    start.Errors = errors.Descriptor();
    const pid_t child = StartProgram(RAVELIND_EXTRACT_PROGRAM, start);
    ASSERT_GT(child, 0);
    // The first byte shows that the program has the pipe open and writes; until it has opened
    // it, a read finds no writer and returns nothing.
    char first = 0;
    for (int wait = 0; wait < 10000 && ::read(reader.Descriptor(), &first, 1) == 0; ++wait) {
        ::usleep(1000);
    }
    reader = TFileHandle();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(Read(PathOf("errors.txt")), TargetFailure("long.gb", "chain.ptn", "I/O error 109"));
}

// A record file's name keeps to the 255 bytes a file system takes: the ID is shortened, the stem
// and the copy number are kept, and the record and those after it are written.
TEST_F(BatchTest, ALongIdIsShortenedToFitTheNameLimit) {
    const std::string id(5000, 'V');
    const std::string longRecord =
        "LOCUS       L\nVERSION     " + id + "\nORIGIN      \n        1 aa\n//\n";
    Write("long.gb", longRecord + longRecord + std::string(kOtherRecord));
    const TProgramResult result = Extract({"-a", "-m", "column", "long.gb"});
    EXPECT_EQ(result.ExitStatus, 0) << result.Errors;
    EXPECT_EQ(result.Errors, "");
    const std::string first = "long." + id.substr(0, 255 - 9) + ".ptn";
    const std::string second = "long." + id.substr(0, 255 - 11) + "_2.ptn";
    ASSERT_EQ(first.size(), 255u);
    ASSERT_EQ(second.size(), 255u);
    EXPECT_EQ(Read(PathOf(first)), "aa");
    EXPECT_EQ(Read(PathOf(second)), "aa");
    EXPECT_EQ(Read(PathOf("long.OTHER.ptn")), "ttttt");
}

// The ORIGIN lines a source passed over are reported whichever way its target failed, also when
// an earlier source of the batch wrote it.
TEST_F(BatchTest, ARefusedTargetStillReportsTheOriginLinesPassedOver) {
    const std::string record =
        "LOCUS       BARE\nORIGIN  x\n        1 aaaa\n//\n" + std::string(kOtherRecord);
    std::filesystem::create_directories(Folder() / "b1");
    std::filesystem::create_directories(Folder() / "b2");
    std::filesystem::create_directories(Folder() / "out");
    Write("b1/s.gb", record);
    Write("b2/s.gb", record);
    const std::string passed =
        "1 ORIGIN line passed over (no start marker for -m column; -m auto reads it)";
    for (const auto& [options, target] :
         {std::pair<std::vector<std::string>, std::string>{{"-f"}, "out/s.fasta"},
          {{}, "out/s.OTHER.ptn"}}) {
        SCOPED_TRACE(target);
        std::vector<std::string> arguments = {"-a", "-m", "column", "-d", "out"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"b1/s.gb", "b2/s.gb"});
        const TProgramResult result = Extract(arguments);
        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Errors,
                  Failure("b1/s.gb", passed) +
                      TargetFailure("b2/s.gb", target,
                                    "already written from b1/s.gb in this batch; not replaced") +
                      Failure("b2/s.gb", passed));
    }
}

// A FASTA entry stays one entry: a chain that holds '>' or ';' would begin another header line
// or a comment, so that record fails and leaves nothing; the records after it are written.
TEST_F(BatchTest, AChainThatWouldBreakAFastaEntryIsNotWritten) {
    const std::string fake =
        "LOCUS       FAKE\nORIGIN      \n        1 acgt\n        5 >fake\n//\n";
    const std::string comment = "LOCUS       NOTE\nORIGIN      \n        1 ac;gt\n//\n";
    // A chain longer than the write block: its beginning has gone to the file when the '>' comes.
    TBuiltRecord large = LongRecord(20000);
    large.Record.insert(large.Record.size() - 3, "  1200001 >x\n");
    large.Record = "LOCUS       LARGE\n" + large.Record;
    Write("mixed.gb",
          std::string(kOtherRecord) + fake + comment + large.Record + std::string(kOtherRecord));
    const TProgramResult result =
        Extract({"-a", "-f", "-m", "filter", "-w", "0", "--keep-case", "-o", "all.fa", "mixed.gb"});
    EXPECT_EQ(result.ExitStatus, 1);
    const std::string refused =
        ": its chain holds '>', ';' or a NUL byte, which FASTA cannot carry; not written";
    EXPECT_EQ(result.Errors, TargetFailure("mixed.gb", "all.fa", "record FAKE" + refused) +
                                 TargetFailure("mixed.gb", "all.fa", "record NOTE" + refused) +
                                 TargetFailure("mixed.gb", "all.fa", "record LARGE" + refused));
    EXPECT_EQ(Read(PathOf("all.fa")), ">OTHER\nttttt\n>OTHER\nttttt\n");
}

// A header is one printable line: control bytes of the identifier or the definition are spaces.
TEST_F(BatchTest, ControlBytesOfAFastaHeaderAreSpaces) {
    Write("tabs.gb",
          "LOCUS       TAB\x1b"
          "ID\nDEFINITION  a\tb\x1b"
          "c\x07"
          "d.\nORIGIN      \n        1 ac\n//\n");
    const TProgramResult result = Extract({"-f", "--keep-case", "-o", "-", "tabs.gb"});
    EXPECT_EQ(result.ExitStatus, 0) << result.Errors;
    EXPECT_EQ(result.Output, ">TAB ID a b c d\nac\n");
}

// The names made from a source's name and a record's identifier, at their edges.
TEST_F(BatchTest, TargetNamesAtTheirEdges) {
    // A source named ".gz" alone keeps its name, compressed or not: there is no name without it.
    Write(".gz", GzipMember(std::string(kSmallRecord)));
    EXPECT_EQ(Extract({".gz"}).ExitStatus, 0);
    EXPECT_EQ(Read(PathOf(".gz.ptn")), kSmallResidues);
    EXPECT_EQ(Extract({"-a", ".gz"}).ExitStatus, 0);
    EXPECT_EQ(Read(PathOf(".gz.SMALL.ptn")), kSmallResidues);
    // Letters, digits, '.', '_' and '-' are kept in a record file's name; the rest become '_'.
    Write("ids.gb", "VERSION     Az09.-_x/y+z\nORIGIN      \n        1 ac\n//\n");
    const TProgramResult result = Extract({"-a", "-m", "column", "ids.gb"});
    EXPECT_EQ(result.ExitStatus, 0) << result.Errors;
    EXPECT_EQ(Read(PathOf("ids.Az09.-_x_y_z.ptn")), "ac");
}

// Only a regular file can be replaced: two targets that both reach /dev/null are no clash.
TEST_F(BatchTest, TwoTargetsOnTheSameDeviceAreNoClash) {
    Write("a.gb", kSmallRecord);
    Write("b.gb", kOtherRecord);
    std::filesystem::create_symlink("/dev/null", Folder() / "a.ptn");
    std::filesystem::create_symlink("/dev/null", Folder() / "b.ptn");
    const TProgramResult result = Extract({"a.gb", "b.gb"});
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_EQ(result.Errors, "");
}

}  // namespace

namespace {

// Records whose letters a compressor cannot shrink much: a pseudo-random sequence each.
std::string RecordsOfRandomLetters(int count) {
    std::string records;
    std::uint32_t state = 12345;
    for (int record = 0; record < count; ++record) {
        records += "LOCUS       R" + std::to_string(record) + "\nORIGIN      \n";
        for (int line = 0; line < 10; ++line) {
            records += "        1";
            for (int block = 0; block < 6; ++block) {
                records += ' ';
                for (int letter = 0; letter < 10; ++letter) {
                    state = state * 1103515245U + 12345U;
                    records += "acgt"[(state >> 16) & 3];
                }
            }
            records += '\n';
        }
        records += "//\n";
    }
    return records;
}

}  // namespace

// A compressed target that fails is told of once, as its source's failure: its close, which
// meets the same fault for the compressor's last block, says nothing more.
TEST_F(BatchTest, ACompressedTargetsFailureIsReportedOnce) {
    Write("rel.gb", RecordsOfRandomLetters(4000));
    TProgramStart limited;
    limited.Arguments = {"-q", "-a", "-f", "-o", "x.fa.gz", "rel.gb"};
    limited.WorkingFolder = Folder().string();
    limited.Environment = {"LC_ALL=C"};
    limited.FileSizeLimit = 16384;
    const TProgramResult full = RunProgram(RAVELIND_EXTRACT_PROGRAM, limited);
    EXPECT_EQ(full.ExitStatus, 1);
    EXPECT_EQ(full.Errors, TargetFailure("rel.gb", "x.fa.gz", "I/O error 223"));
    // Standard output closed: its first write fails, and nothing after it repeats that.
    TProgramStart closed;
    closed.Arguments = {"-q", "-a", "-f", "--gzip", "-o", "-", "rel.gb"};
    closed.WorkingFolder = Folder().string();
    closed.Environment = {"LC_ALL=C"};
    closed.Output = kClosedStream;
    const TProgramResult closedResult = RunProgram(RAVELIND_EXTRACT_PROGRAM, closed);
    EXPECT_EQ(closedResult.ExitStatus, 1);
    EXPECT_EQ(closedResult.Errors, TargetFailure("rel.gb", "standard output", "I/O error 31"));
}
