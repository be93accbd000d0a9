// One file under two identities, as FUSE views and overlays on file systems of their own show it:
// the real programs refuse a target that is their source there, by the test of size,
// modification time and first bytes beneath the rules of identity, and a true copy with the same
// time stamps alike. The mounts are made in a mount namespace of a child process of the test, by
// the file systems' own tools; where mounting is refused, the cases are skipped and say why.
#include <cctype>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "MountNamespace.h"
#include "ProgramRun.h"
#include "Records.h"
#include "TempFolder.h"

namespace {

struct TMountCase {
    const char* Name;
    // Shell commands run in the folder of the views, which holds the record as record.gb: they
    // make the views and put the record into them. A failure means the views cannot be had here.
    const char* Mount;
    // Run in the same folder at the end, whatever happened: a FUSE file system's process ends
    // only when it is unmounted.
    const char* Unmount;
    bool Driver;  // extract-file SOURCE TARGET ncbi, else ravelind-extract -o TARGET SOURCE
    const char* Source;
    const char* Target;
    // A batch instead: ravelind-extract with these arguments, its messages, and the file that
    // must still hold the first source's chain (the record) as the batch wrote it.
    std::vector<std::string> Batch = {};
    const char* BatchErrors = "";
    const char* Kept = "";
};

// What the child saw: the program's outcome, or why the views could not be made.
struct TMountReport {
    std::optional<std::string> Unavailable;
    int ExitStatus = -1;
    std::string Errors;
    bool SourceKept = false;
};

std::string Encode(const TMountReport& report) {
    std::string text;
    if (report.Unavailable) {
        text = 'U';
        text += *report.Unavailable;
        return text;
    }
    text = 'R';
    text += std::to_string(report.ExitStatus);
    text += report.SourceKept ? " 1\n" : " 0\n";
    text += report.Errors;
    return text;
}

TMountReport Unavailable(std::string why) {
    TMountReport report;
    report.Unavailable = std::move(why);
    return report;
}

TMountReport Decode(const std::string& text) {
    TMountReport report;
    if (text.starts_with('U')) {
        report.Unavailable = text.substr(1);
        return report;
    }
    const std::size_t end = text.find('\n');
    const std::size_t space = text.find(' ');
    if (!text.starts_with('R') || end == std::string::npos || space > end) {
        report.Errors = "the child reported nothing readable: " + text;
        return report;
    }
    report.ExitStatus = std::stoi(text.substr(1, space - 1));
    report.SourceKept = text.substr(space + 1, end - space - 1) == "1";
    report.Errors = text.substr(end + 1);
    return report;
}

// Runs a shell's commands in `folder`; returns what they printed on failure.
std::optional<std::string> Shell(const std::string& folder, const std::string& commands) {
    TProgramStart start;
    start.Arguments = {"-c", "set -e; " + commands};
    start.WorkingFolder = folder;
    const TProgramResult result = RunProgram("/bin/sh", start);
    if (result.ExitStatus == 0) return std::nullopt;
    return "'" + commands + "' ended with " + std::to_string(result.ExitStatus) + ": " +
           result.Errors;
}

// In the child: a tmpfs of its own at `base`, the case's views in it, the program's run.
TMountReport RunMounted(const TMountCase& row, const std::string& base) {
    if (auto why = EnterOwnMountNamespace()) return Unavailable(*why);
    if (auto why = Shell("/", "mount -t tmpfs -o size=64m tmpfs '" + base + "'"))
        return Unavailable(*why);
    std::ofstream(base + "/record.gb", std::ios::binary) << kSmallRecord;
    TMountReport report;
    if (auto why = Shell(base, row.Mount)) {
        report.Unavailable = why;
    } else {
        TProgramStart start;
        start.WorkingFolder = base;
        start.Arguments = !row.Batch.empty() ? row.Batch
                          : row.Driver ? std::vector<std::string>{row.Source, row.Target, "ncbi"}
                                       : std::vector<std::string>{"-o", row.Target, row.Source};
#ifdef RAVELIND_DRIVER_PROGRAM
        const char* program = row.Driver ? RAVELIND_DRIVER_PROGRAM : RAVELIND_EXTRACT_PROGRAM;
#else
        const char* program = RAVELIND_EXTRACT_PROGRAM;
#endif
        const TProgramResult result = RunProgram(program, start);
        report.ExitStatus = result.ExitStatus;
        report.Errors = result.Errors;
        report.SourceKept = row.Batch.empty()
                                ? ReadWholeFile(base + "/" + row.Source) == kSmallRecord
                                : ReadWholeFile(base + "/" + row.Kept) == kSmallResidues;
    }
    Shell(base, row.Unmount);
    return report;
}

TMountReport InChild(const TMountCase& row, const std::string& base) {
    const TChildText child = TextOfChild([&] { return Encode(RunMounted(row, base)); });
    if (child.Unavailable) return Unavailable(*child.Unavailable);
    if (!child.Text) {
        TMountReport died;
        died.Errors = child.Failure;
        return died;
    }
    return Decode(*child.Text);
}

constexpr const char* kNothing = "true";

const TMountCase kCases[] = {
    // exFAT names differing in case reach one file under two inode numbers. exfat-fuse wants a
    // block device when it runs as root.
    {"exFAT, the name in other case", R"sh(truncate -s 8M image; mkfs.exfat image >/dev/null
         losetup --find --show image > device; mkdir m; mount.exfat-fuse "$(cat device)" m
         cp record.gb m/src.gb)sh",
     R"sh(umount m || true; losetup -d "$(cat device)")sh", false, "m/SRC.GB", "m/src.gb"},
    // bindfs shows the folder's files with their inode numbers on a device of its own, and is
    // no overlay.
    {"a bindfs view, the command line", "mkdir real view; bindfs real view; cp record.gb real/a.gb",
     "umount view", false, "view/a.gb", "real/a.gb"},
#ifdef RAVELIND_DRIVER_PROGRAM
    {"a bindfs view, the driver", "mkdir real view; bindfs real view; cp record.gb real/b.gb",
     "umount view", true, "real/b.gb", "view/b.gb"},
    // With xino=on the merged view numbers a lower file's inode anew.
    {"an overlay with xino=on over two tmpfs, the driver",
     R"sh(mkdir L U M; mount -t tmpfs t L; mount -t tmpfs t U; mkdir U/up U/work
         cp record.gb L/n.gb
         mount -t overlay overlay -o "lowerdir=$PWD/L,upperdir=$PWD/U/up,workdir=$PWD/U/work,xino=on" M)sh",
     kNothing, true, "M/n.gb", "L/n.gb"},
#endif
    {"an overlay with xino=on over two tmpfs, the command line",
     R"sh(mkdir L U M; mount -t tmpfs t L; mount -t tmpfs t U; mkdir U/up U/work
         cp record.gb L/n.gb
         mount -t overlay overlay -o "lowerdir=$PWD/L,upperdir=$PWD/U/up,workdir=$PWD/U/work,xino=on" M)sh",
     kNothing, false, "M/n.gb", "L/n.gb"},
    // A chmod through the merged view copies only the metadata up: the change times differ, the
    // data is still the lower file's.
    {"an overlay with metacopy=on after chmod",
     R"sh(mkdir lower upper work M; cp record.gb lower/s.gb
         mount -t overlay overlay -o "lowerdir=$PWD/lower,upperdir=$PWD/upper,workdir=$PWD/work,metacopy=on,redirect_dir=on" M
         chmod 600 M/s.gb)sh",
     kNothing, false, "M/s.gb", "lower/s.gb"},
    // Two sources whose targets differ only in case are one file in a folder on exFAT, whose
    // names exfat-fuse numbers apart: the second must not replace what the first wrote.
    {"exFAT, a batch whose targets differ in case",
     R"sh(truncate -s 8M image; mkfs.exfat image >/dev/null
         losetup --find --show image > device; mkdir m; mount.exfat-fuse "$(cat device)" m
         mkdir m/out x y; cp record.gb x/P.gb
         printf 'LOCUS       OTHER\nORIGIN      \n        1 tttttttttt\n//\n' > y/p.gb)sh",
     R"sh(umount m || true; losetup -d "$(cat device)")sh",
     false,
     "x/P.gb",
     "m/out/P.ptn",
     {"-d", "m/out", "x/P.gb", "y/p.gb"},
     "ravelind-extract: y/p.gb -> m/out/p.ptn: already written from x/P.gb in this batch; not "
     "replaced\n",
     "m/out/P.ptn"},
    // A view whose reads fail: bytes that cannot be compared count as alike, so nothing is
    // emptied on a doubt.
    {"a view whose reads fail with EIO",
     "mkdir real view; cp record.gb real/a.gb; /usr/bin/python3 '" RAVELIND_UNREADABLE_VIEW
     "' real view",
     "fusermount -u view || umount view", false, "real/a.gb", "view/a.gb"},
    // No mount at all: a copy that keeps the time stamps looks like the source and is refused.
    {"a true copy with the same time stamps", "cp -p record.gb copy.gb", kNothing, false,
     "record.gb", "copy.gb"},
};

class SameFileMountsTest : public TempFolder, public testing::WithParamInterface<TMountCase> {};

TEST_P(SameFileMountsTest, TheSourceIsRefusedAsItsOwnTarget) {
    const TMountCase& row = GetParam();
    const std::string base = PathOf("fs");
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
    const TMountReport report = InChild(row, base);
    if (report.Unavailable)
        GTEST_SKIP() << "the views cannot be made here: " << *report.Unavailable;
    if (!row.Batch.empty()) {
        EXPECT_EQ(report.ExitStatus, 1);
        EXPECT_EQ(report.Errors, row.BatchErrors);
        EXPECT_TRUE(report.SourceKept) << row.Kept << " lost what the batch wrote first";
        return;
    }
    if (row.Driver) {
        EXPECT_EQ(report.ExitStatus, 1);
        EXPECT_EQ(report.Errors, "I/O error 32\n");
    } else {
        // The command line's plan sees the target as its source before it opens anything; what it
        // saw through these views is the sameness net's.
        EXPECT_EQ(report.ExitStatus, 2);
        EXPECT_EQ(report.Errors, "ravelind-extract: --output " + std::string(row.Target) +
                                     " looks like a copy of the SOURCE " + row.Source +
                                     " (same size, time stamp and first 64 KiB), so it is not "
                                     "replaced\nTry 'ravelind-extract --help' for more "
                                     "information.\n");
    }
    EXPECT_TRUE(report.SourceKept);
}

std::string CaseName(const testing::TestParamInfo<TMountCase>& info) {
    std::string name;
    for (const char c : std::string(info.param.Name)) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) name += c;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Views, SameFileMountsTest, testing::ValuesIn(kCases), CaseName);

}  // namespace
