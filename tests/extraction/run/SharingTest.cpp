// Sharing the files of a run with other runs and programs: a source may be read by others but
// written by none, a target neither read nor written, as long as the run holds it. Other holders
// are played by the test itself, with the same open-file-description locks that every run takes,
// and by a second run while a first one is under way.
#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "Records.h"
#include "RunOutcome.h"
#include "TempFolder.h"
#include "io/FileHandle.h"
#include "run/ExtractionRun.h"

namespace {

// Another holder of a file: it opens the file and locks it whole, as a run does.
class TLockHolder {
  public:
    TLockHolder(const std::string& path, short type)
        : file_(::open(path.c_str(), (type == F_RDLCK ? O_RDONLY : O_RDWR) | O_CLOEXEC)) {
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        if (!file_.IsOpen()) return;
        locked_ = ::fcntl(file_.Descriptor(), F_OFD_SETLK, &lock) == 0;
        refused_ = !locked_ && (errno == EAGAIN || errno == EACCES);
    }
    bool Locked() const { return locked_; }
    // The file exists and another holder's lock stands in the way.
    bool Refused() const { return refused_; }

  private:
    TFileHandle file_;
    bool locked_ = false;
    bool refused_ = false;
};

// Whether another holder has `path` locked for writing: a shared lock on it would be refused.
bool LockedByAnother(const std::string& path) { return TLockHolder(path, F_RDLCK).Refused(); }

class SharingTest : public TempFolder {};

TEST_F(SharingTest, ReadersOfTheSourceMayShareIt) {
    const std::string source = Write("record.gb", kSmallRecord);
    const TLockHolder reader(source, F_RDLCK);
    ASSERT_TRUE(reader.Locked());
    EXPECT_EQ(RunAndCollect(MakeRequest(emNcbiOptimized, source, PathOf("chain.ptn"))),
              (TRunOutcome{"", true, std::string(kSmallResidues)}));
}

TEST_F(SharingTest, AFileInUseIsRefusedAndLeftAlone) {
    const std::string source = Write("record.gb", kSmallRecord);
    const std::string existing = Write("old.ptn", "old contents");
    const struct {
        const char* Name;
        std::string LockedFile;
        short LockType;
        std::string Target;
        TRunOutcome Expected;
    } cases[] = {
        // The source is being written by another program: no target is created.
        {"source locked for writing",
         source,
         F_WRLCK,
         PathOf("new.ptn"),
         {InOutFailure(32), false, ""}},
        // The target is another run's source, or is being written by another run: it is not
        // emptied.
        {"target locked for reading",
         existing,
         F_RDLCK,
         existing,
         {InOutFailure(32), true, "old contents"}},
        {"target locked for writing",
         existing,
         F_WRLCK,
         existing,
         {InOutFailure(32), true, "old contents"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        const TLockHolder holder(row.LockedFile, row.LockType);
        ASSERT_TRUE(holder.Locked());
        for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
            EXPECT_EQ(RunAndCollect(MakeRequest(method, source, row.Target)), row.Expected);
        }
        EXPECT_EQ(Read(source), kSmallRecord);
    }
}

// Feeds a named pipe in two parts, the second only when told to, so that a run can be held in
// the middle of its sequence section.
class THeldFeed {
  public:
    THeldFeed(const std::string& fifo, std::string first, std::string second)
        : thread_([this, fifo, first = std::move(first), second = std::move(second)] {
              const int descriptor = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
              if (descriptor < 0) return;
              WriteAll(descriptor, first);
              go_.get_future().wait();
              WriteAll(descriptor, second);
              ::close(descriptor);
          }) {}
    ~THeldFeed() {
        Release();
        thread_.join();
    }
    THeldFeed(const THeldFeed&) = delete;
    THeldFeed& operator=(const THeldFeed&) = delete;

    void Release() {
        if (!released_) go_.set_value();
        released_ = true;
    }

  private:
    std::promise<void> go_;
    bool released_ = false;
    std::thread thread_;
};

// Two runs at once: while the first writes its target, a second run can neither write that file
// nor read it, and the first run's chain comes out whole.
TEST_F(SharingTest, ASecondRunCannotTouchAFileTheFirstIsWriting) {
    const std::string fifo = PathOf("record.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string target = PathOf("chain.ptn");
    const std::string split = "       61 ccgacatgag";
    const std::string record(kSmallRecord);
    THeldFeed feed(fifo, record.substr(0, record.find(split)), record.substr(record.find(split)));
    auto first = std::async(std::launch::async, [&] {
        return RunAndCollect(MakeRequest(emNcbiOptimized, fifo, target));
    });
    // The first run holds its target once it has found the start marker.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!LockedByAnother(target) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Without ASSERT: the first run must be let go on every path, or it would wait forever.
    EXPECT_TRUE(LockedByAnother(target)) << "the first run never held its target";

    const std::string other = Write("other.gb", "ORIGIN      \n        1 mkvl\n//\n");
    EXPECT_EQ(RunAndCollect(MakeRequest(emNcbiOptimized, other, target)).Error, InOutFailure(32));
    EXPECT_EQ(RunAndCollect(MakeRequest(emNcbiOptimized, target, PathOf("copy.ptn"))),
              (TRunOutcome{InOutFailure(32), false, ""}));

    feed.Release();
    EXPECT_EQ(first.get(), (TRunOutcome{"", true, std::string(kSmallResidues)}));
    EXPECT_FALSE(LockedByAnother(target)) << "the lock outlived the run";
}

}  // namespace
