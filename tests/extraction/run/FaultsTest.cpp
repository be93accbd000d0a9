// Faults of the system around a run: sources that vanish, change or are no regular files, targets
// on read-only or full file systems, binary bytes. Each case checks the error, the files left
// behind and that the source is unchanged. CI runs as root, for whom permission bits refuse
// nothing, so read-only and full file systems are real mounts in a mount namespace of a child
// process; where the system allows no such namespace those cases are skipped and say why.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "MountNamespace.h"
#include "ProcessStart.h"
#include "ProgramRun.h"
#include "Records.h"
#include "RunOutcome.h"
#include "TempFolder.h"
#include "run/ExtractionRun.h"

namespace {

using namespace std::string_view_literals;

// What a source is replaced by.
constexpr std::string_view kReplacingRecord = "ORIGIN      \n        1 mkvl\n//\n";
constexpr std::string_view kReplacingResidues = "mkvl";

const std::string kFileNotFoundOutcome = InOutFailure(2);
const std::string kAccessDeniedOutcome = InOutFailure(5);
const std::string kSharingViolationOutcome = InOutFailure(32);
const std::string kNoStartMarkerOutcome = NoStartMarkerFailure();
const std::string kNoEndMarkerOutcome = NoEndMarkerFailure();

class FaultsTest : public TempFolder {
  protected:
    // The names in the test's folder (or one of its folders), folders with a trailing slash.
    std::vector<std::string> Names(std::string_view folder = {}) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Folder() / folder)) {
            names.push_back(entry.path().filename().string() +
                            (entry.is_directory() && !entry.is_symlink() ? "/" : ""));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// ---- a child process of its own, for mounts and limits ----

// What a child reports: a run's outcome, or why the fault cannot be set up here.
struct TChildReport {
    std::optional<std::string> Unavailable;
    TRunOutcome Outcome;
};

TChildReport Unavailable(std::string why) { return {std::move(why), {}}; }

TChildReport Reported(TRunOutcome outcome) { return {std::nullopt, std::move(outcome)}; }

std::string Encode(const TChildReport& report) {
    if (report.Unavailable) return "U" + *report.Unavailable;
    return "R" + report.Outcome.Error + '\n' + (report.Outcome.TargetExists ? '1' : '0') +
           report.Outcome.Target;
}

TChildReport Decode(const std::string& text) {
    TChildReport report;
    if (text.starts_with('U')) {
        report.Unavailable = text.substr(1);
        return report;
    }
    const std::size_t end = text.find('\n');
    if (!text.starts_with('R') || end == std::string::npos || end + 1 >= text.size()) {
        report.Outcome.Error = "the child reported nothing readable: " + text;
        return report;
    }
    report.Outcome.Error = text.substr(1, end - 1);
    report.Outcome.TargetExists = text[end + 1] == '1';
    report.Outcome.Target = text.substr(end + 2);
    return report;
}

// Runs `body` in a child process, which may change its mount namespace or its limits without
// touching the test's own process, and returns its report.
TChildReport InChild(const std::function<TChildReport()>& body) {
    const TChildText child = TextOfChild([&] { return Encode(body()); });
    if (child.Unavailable) return Unavailable(*child.Unavailable);
    if (!child.Text) {
        TChildReport died;
        died.Outcome.Error = child.Failure;
        return died;
    }
    return Decode(*child.Text);
}

// Mounts `folder` onto itself read-only. The flags of the mount it lies on are kept: a user
// namespace may not clear them.
std::optional<std::string> MountReadOnly(const std::string& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) return SystemError("statvfs");
    const struct {
        unsigned long Kept;
        unsigned long Mounted;
    } keptFlags[] = {{ST_NOSUID, MS_NOSUID},         {ST_NODEV, MS_NODEV},
                     {ST_NOEXEC, MS_NOEXEC},         {ST_NOATIME, MS_NOATIME},
                     {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
    unsigned long flags = MS_BIND | MS_REMOUNT | MS_RDONLY;
    for (const auto& flag : keptFlags) {
        if ((info.f_flag & flag.Kept) != 0) flags |= flag.Mounted;
    }
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.c_str(), nullptr, flags, nullptr) != 0) {
        return SystemError("a read-only bind mount");
    }
    return std::nullopt;
}

TEST_F(FaultsTest, SourceRemovedBetweenRuns) {
    const std::string source = Write("record.gb", kSmallRecord);
    const std::string target = PathOf("chain.ptn");
    RunExtraction(MakeRequest(emNcbiOptimized, source, target));
    std::filesystem::remove(source);
    // The second run fails before it comes near the target, which keeps the first run's chain.
    EXPECT_EQ(RunAndCollect(MakeRequest(emNcbiOptimized, source, target)),
              (TRunOutcome{kFileNotFoundOutcome, true, std::string(kSmallResidues)}));
    EXPECT_EQ(Names(), std::vector<std::string>{"chain.ptn"});
}

TEST_F(FaultsTest, SourceReplacedBetweenRuns) {
    const struct {
        const char* Name;
        std::function<void(const std::string& source)> Replace;
        TRunOutcome Expected;
    } cases[] = {
        {"rewritten in place",
         [this](const std::string&) { Write("record.gb", kReplacingRecord); },
         {"", true, std::string(kReplacingResidues)}},
        {"renamed over",
         [this](const std::string& source) {
             std::filesystem::rename(Write("new.gb", kReplacingRecord), source);
         },
         {"", true, std::string(kReplacingResidues)}},
        {"by a file without a sequence section",
         [this](const std::string&) { Write("record.gb", "LOCUS       X\n//\n"); },
         {kNoStartMarkerOutcome, true, std::string(kSmallResidues)}},
        {"by a folder",
         [](const std::string& source) {
             std::filesystem::remove(source);
             std::filesystem::create_directory(source);
         },
         {kAccessDeniedOutcome, true, std::string(kSmallResidues)}},
        {"by a dangling symbolic link",
         [this](const std::string& source) {
             std::filesystem::remove(source);
             std::filesystem::create_symlink(PathOf("gone.gb"), source);
         },
         {kFileNotFoundOutcome, true, std::string(kSmallResidues)}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        std::filesystem::remove_all(PathOf("record.gb"));
        const std::string source = Write("record.gb", kSmallRecord);
        const std::string target = PathOf("chain.ptn");
        for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
            RunExtraction(MakeRequest(method, source, target));
            row.Replace(source);
            EXPECT_EQ(RunAndCollect(MakeRequest(method, source, target)), row.Expected);
            std::filesystem::remove_all(source);
            Write("record.gb", kSmallRecord);
        }
        EXPECT_EQ(Names(), (std::vector<std::string>{"chain.ptn", "record.gb"}));
    }
}

TEST_F(FaultsTest, TargetInAMissingFolder) {
    const std::string source = Write("record.gb", kSmallRecord);
    for (const char* target : {"missing/chain.ptn", "missing/deeper/chain.ptn"}) {
        for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
            EXPECT_EQ(RunAndCollect(MakeRequest(method, source, PathOf(target))),
                      (TRunOutcome{"EInOutError 3: Invalid filename", false, ""}));
        }
    }
    // No folder on the way is created.
    EXPECT_EQ(Names(), std::vector<std::string>{"record.gb"});
    EXPECT_EQ(Read(source), kSmallRecord);
}

TEST_F(FaultsTest, ReadOnlyTargetFolder) {
    std::filesystem::create_directory(PathOf("ro"));
    const std::string source = Write("ro/record.gb", kSmallRecord);
    const std::string existing = Write("ro/old.ptn", "old contents");
    const std::string writable = PathOf("chain.ptn");
    const struct {
        std::string Source;
        std::string Target;
        TRunOutcome Expected;
    } cases[] = {
        {source, PathOf("ro/new.ptn"), {kAccessDeniedOutcome, false, ""}},
        {source, existing, {kAccessDeniedOutcome, true, "old contents"}},
        // A source on a read-only file system reads as any other.
        {source, writable, {"", true, std::string(kSmallResidues)}},
        // Named as its own target it is the source first, whether or not it could be written.
        {source, source, {kSharingViolationOutcome, true, std::string(kSmallRecord)}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Target);
        const TChildReport report = InChild([&]() -> TChildReport {
            if (auto why = EnterOwnMountNamespace()) return Unavailable(*why);
            if (auto why = MountReadOnly(PathOf("ro"))) return Unavailable(*why);
            return Reported(RunAndCollect(MakeRequest(emIntelligent, row.Source, row.Target)));
        });
        if (report.Unavailable) GTEST_SKIP() << "no read-only mount here: " << *report.Unavailable;
        EXPECT_EQ(report.Outcome, row.Expected);
    }
    EXPECT_EQ(Names("ro"), (std::vector<std::string>{"old.ptn", "record.gb"}));
    EXPECT_EQ(Read(source), kSmallRecord);
    EXPECT_EQ(Read(existing), "old contents");
}

// An overlay mount shows each file of its upper and lower folders under a second name, on a
// device of its own but with the inode of the real file. Every pair of names for one file is
// refused before the target is emptied, and so is the copy in the upper folder that writing a
// lower file through the merged view makes. The folders lie on a tmpfs of their own:
// an overlay's upper folder may not itself lie on an overlay, as it does in many containers.
TEST_F(FaultsTest, SameFileThroughAnOverlayMount) {
    const std::string base = PathOf("fs");
    std::filesystem::create_directory(base);
    const struct {
        const char* Name;
        const char* Source;
        const char* Target;
        TRunOutcome Expected;
    } cases[] = {
        {"upper file, merged view then upper folder",
         "merged/upper.gb",
         "upper/upper.gb",
         {kSharingViolationOutcome, true, std::string(kSmallRecord)}},
        {"upper file, upper folder then merged view",
         "upper/upper.gb",
         "merged/upper.gb",
         {kSharingViolationOutcome, true, std::string(kSmallRecord)}},
        {"lower file, merged view then lower folder",
         "merged/lower.gb",
         "lower/lower.gb",
         {kSharingViolationOutcome, true, std::string(kSmallRecord)}},
        {"lower file, merged view twice",
         "merged/lower.gb",
         "merged/lower.gb",
         {kSharingViolationOutcome, true, std::string(kSmallRecord)}},
        // Opening it for writing copies the lower file up, time stamps and all: a copy that
        // looks like the source, refused as one (though writing it would have been harmless).
        {"lower file, lower folder then merged view",
         "lower/lower.gb",
         "merged/lower.gb",
         {kSharingViolationOutcome, true, std::string(kSmallRecord)}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        const TChildReport report = InChild([&]() -> TChildReport {
            if (auto why = EnterOwnMountNamespace()) return Unavailable(*why);
            if (::mount("tmpfs", base.c_str(), "tmpfs", 0, "size=1m") != 0) {
                return Unavailable(SystemError("a tmpfs"));
            }
            for (const char* folder : {"lower", "upper", "work", "merged"}) {
                std::filesystem::create_directory(base + "/" + folder);
            }
            Write("fs/upper/upper.gb", kSmallRecord);
            Write("fs/lower/lower.gb", kSmallRecord);
            std::string layers = "lowerdir=" + base;
            layers.append("/lower,upperdir=").append(base).append("/upper,workdir=");
            layers.append(base).append("/work");
            if (::mount("overlay", (base + "/merged").c_str(), "overlay", 0, layers.c_str()) != 0) {
                return Unavailable(SystemError("an overlay mount"));
            }
            const std::string source = base + "/" + row.Source;
            TRunOutcome outcome =
                RunAndCollect(MakeRequest(emNcbiOptimized, source, base + "/" + row.Target));
            if (ReadWholeFile(source) != kSmallRecord) outcome.Error += " (the source changed)";
            return Reported(outcome);
        });
        if (report.Unavailable) GTEST_SKIP() << "no overlay mount here: " << *report.Unavailable;
        EXPECT_EQ(report.Outcome, row.Expected);
    }
}

TEST_F(FaultsTest, DiskFullPartWay) {
    constexpr std::size_t kDiskSize = std::size_t{64} << 10;
    const auto [record, residues] = LongRecord(4000);  // 240000 residues: more than fits
    ASSERT_GT(residues.size(), 2 * kDiskSize);
    const std::string source = Write("record.gb", record);
    std::filesystem::create_directory(PathOf("small"));
    for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
        const TChildReport report = InChild([&]() -> TChildReport {
            if (auto why = EnterOwnMountNamespace()) return Unavailable(*why);
            const std::string size = "size=" + std::to_string(kDiskSize);
            if (::mount("tmpfs", PathOf("small").c_str(), "tmpfs", 0, size.c_str()) != 0) {
                return Unavailable(SystemError("a small tmpfs"));
            }
            return Reported(RunAndCollect(MakeRequest(method, source, PathOf("small/chain.ptn"))));
        });
        if (report.Unavailable)
            GTEST_SKIP() << "no small file system here: " << *report.Unavailable;
        EXPECT_EQ(report.Outcome.Error, "EInOutError 112: I/O error 112");
        ASSERT_TRUE(report.Outcome.TargetExists);
        // The target holds what fitted: a non-empty beginning of the chain, without a gap.
        EXPECT_GT(report.Outcome.Target.size(), 0u);
        EXPECT_LE(report.Outcome.Target.size(), kDiskSize);
        EXPECT_EQ(report.Outcome.Target, residues.substr(0, report.Outcome.Target.size()));
    }
    EXPECT_EQ(Read(source), record);
    EXPECT_EQ(Names(), (std::vector<std::string>{"record.gb", "small/"}));
}

TEST_F(FaultsTest, FileSizeLimitPartWay) {
    constexpr rlim_t kLimit = 1000;
    const auto [record, residues] = LongRecord(100);
    const std::string source = Write("record.gb", record);
    const std::string target = PathOf("chain.ptn");
    for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
        // Both writes at the limit and past it must fail, with whole and with tiny blocks.
        for (const TRunBuffers& buffers : {TRunBuffers{}, TRunBuffers{7, 5}}) {
            const TChildReport report = InChild([&]() -> TChildReport {
                // The program's own start-up, without which the kernel ends the process with
                // SIGXFSZ instead of failing the write.
                InitializeProcess();
                const rlimit limit{kLimit, kLimit};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    return Unavailable(SystemError("setrlimit"));
                return Reported(RunAndCollect(MakeRequest(method, source, target), buffers));
            });
            ASSERT_FALSE(report.Unavailable) << *report.Unavailable;
            EXPECT_EQ(report.Outcome, (TRunOutcome{"EInOutError 223: I/O error 223", true,
                                                   residues.substr(0, kLimit)}));
        }
    }
    EXPECT_EQ(Read(source), record);
    EXPECT_EQ(Names(), (std::vector<std::string>{"chain.ptn", "record.gb"}));
}

// Feeds a named pipe from a thread of its own while a run reads it.
class TPipeWriter {
  public:
    TPipeWriter(std::string path, std::string bytes)
        : path_(std::move(path)), thread_([this, bytes = std::move(bytes)] { Feed(bytes); }) {}
    ~TPipeWriter() { Finish(); }
    TPipeWriter(const TPipeWriter&) = delete;
    TPipeWriter& operator=(const TPipeWriter&) = delete;

    // Waits for the writer; returns whether every byte went into the pipe. A writer still
    // waiting for a reader gives up, so that a run that never opened the pipe cannot hang the
    // test.
    bool Finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return complete_;
    }

  private:
    void Feed(const std::string& bytes) {
        // A reader that stops early must not end the test process with SIGPIPE.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        // Opening without blocking fails until a reader has the pipe open.
        int descriptor = -1;
        while (descriptor < 0) {
            descriptor = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (descriptor >= 0) break;
            if (errno != ENXIO || stop_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::fcntl(descriptor, F_SETFL, 0);
        complete_ = WriteAll(descriptor, bytes);
        ::close(descriptor);
    }

    std::string path_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> complete_ = false;
    std::thread thread_;
};

TEST_F(FaultsTest, NamedPipeSourceReadsLikeAFile) {
    const std::string fifo = PathOf("record.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string cut(kSmallRecord.substr(0, kSmallRecord.find("       61")));
    const struct {
        const char* Name;
        std::string Bytes;
        TRunOutcome Expected;
    } cases[] = {
        {"a whole record", std::string(kSmallRecord), {"", true, std::string(kSmallResidues)}},
        {"no sequence section", "LOCUS       X\n//\n", {kNoStartMarkerOutcome, false, ""}},
        {"cut inside the section",
         cut,
         {kNoEndMarkerOutcome, true, std::string(kSmallResidues.substr(0, 60))}},
        {"nothing", "", {kNoStartMarkerOutcome, false, ""}},
    };
    for (const auto& row : cases) {
        for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
            for (const TRunBuffers& buffers : {TRunBuffers{}, TRunBuffers{3, 3}}) {
                SCOPED_TRACE(row.Name);
                std::filesystem::remove(PathOf("chain.ptn"));
                TPipeWriter writer(fifo, row.Bytes);
                EXPECT_EQ(RunAndCollect(MakeRequest(method, fifo, PathOf("chain.ptn")), buffers),
                          row.Expected);
                EXPECT_TRUE(writer.Finish());
            }
        }
    }
}

TEST_F(FaultsTest, NamedPipeSourceIsNotReadPastTheEndMarker) {
    // More than a pipe holds follows the end marker: the run stops reading there and closes the
    // pipe, and its writer sees the reader go.
    const std::string fifo = PathOf("record.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TPipeWriter writer(fifo, std::string(kSmallRecord) + std::string(1 << 20, 'x'));
    EXPECT_EQ(RunAndCollect(MakeRequest(emIntelligent, fifo, PathOf("chain.ptn"))),
              (TRunOutcome{"", true, std::string(kSmallResidues)}));
    EXPECT_FALSE(writer.Finish());
}

TEST_F(FaultsTest, NamedPipeTargetReceivesTheChain) {
    const std::string source = Write("record.gb", kSmallRecord);
    const std::string fifo = PathOf("chain.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    const TRunOutcome outcome = RunAndCollect(MakeRequest(emNcbiOptimized, source, fifo));
    // Should the run not have opened the pipe, a writer that comes and goes releases the reader.
    const int release = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (release >= 0) ::close(release);
    reader.join();
    EXPECT_EQ(outcome, (TRunOutcome{"", true, ""}));
    EXPECT_EQ(received, kSmallResidues);
    EXPECT_EQ(Read(source), kSmallRecord);
}

TEST_F(FaultsTest, NamedPipeTargetWhoseReaderLeaves) {
    // The program's start-up ignores SIGPIPE, as the default would end it here without a word;
    // then the write fails like any other, and the run ends with an error instead of waiting.
    const auto [record, residues] = LongRecord(4000);  // more than a pipe holds
    const std::string source = Write("record.gb", record);
    const std::string fifo = PathOf("chain.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const TChildReport report = InChild([&] {
        InitializeProcess();
        std::thread reader([&] {
            char start[10];
            const int descriptor = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
            if (descriptor < 0) return;
            [[maybe_unused]] const ssize_t count = ::read(descriptor, start, sizeof start);
            ::close(descriptor);
        });
        TChildReport outcome = Reported(RunAndCollect(MakeRequest(emIntelligent, source, fifo)));
        const int release = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (release >= 0) ::close(release);
        reader.join();
        return outcome;
    });
    EXPECT_EQ(report.Outcome, (TRunOutcome{"EInOutError 109: I/O error 109", true, ""}));
    EXPECT_EQ(Read(source), record);
}

TEST_F(FaultsTest, CharacterDevices) {
    const std::string source = Write("record.gb", kSmallRecord);
    for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
        // An empty device is an empty source: no section, and no target is created.
        EXPECT_EQ(RunAndCollect(MakeRequest(method, "/dev/null", PathOf("chain.ptn"))),
                  (TRunOutcome{kNoStartMarkerOutcome, false, ""}));
        // A device as the target takes the chain; nothing is created or truncated.
        for (const char* device : {"/dev/null", "/dev/zero"}) {
            EXPECT_EQ(RunAndCollect(MakeRequest(method, source, device)),
                      (TRunOutcome{"", true, ""}));
        }
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"record.gb"});
    EXPECT_EQ(Read(source), kSmallRecord);
}

TEST_F(FaultsTest, BinaryBytesPassThroughUnchanged) {
    // Every byte but the line ends, in NCBI's layout: blocks of ten after a nine-column number.
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        if (value != '\r' && value != '\n') bytes += static_cast<char>(value);
    }
    std::string section;
    for (std::size_t start = 0; start < bytes.size(); start += 60) {
        const std::string number = std::to_string(start + 1);
        section += std::string(9 - number.size(), ' ') + number;
        for (std::size_t block = start; block < std::min(start + 60, bytes.size()); block += 10) {
            section.append(" ").append(bytes, block, 10);
        }
        section += "\n";
    }
    std::string filtered;
    for (const char c : bytes) {
        if (c != ' ' && (c < '0' || c > '9')) filtered += c;
    }
    // Binary bytes before the section, markers with a NUL in them, and a line that is "//" with
    // a NUL after it are ordinary lines.
    const std::string record = std::string("\0\xFF\x80ORIGIN\0     \nORIGIN      \0\n"sv) +
                               "ORIGIN      \n" + section + std::string("//\0\n"sv) + "//\n";
    const std::string source = Write("binary.gb", record);
    EXPECT_EQ(RunAndCollect(MakeRequest(emNcbiOptimized, source, PathOf("column.ptn"))),
              (TRunOutcome{"", true, bytes}));
    EXPECT_EQ(RunAndCollect(MakeRequest(emIntelligent, source, PathOf("filter.ptn"))),
              (TRunOutcome{"", true, filtered + std::string("//\0"sv)}));
    EXPECT_EQ(Read(source), record);
}

}  // namespace
