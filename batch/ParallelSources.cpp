// Sources side by side: whether they may, the file that holds a source's entries for their turn,
// and the threads.
#include "ParallelSources.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"
#include "Interruption.h"
#include "PathNames.h"
#include "SourceJob.h"
#include "TargetNames.h"
#include "io/FileIdentity.h"
#include "io/Processors.h"

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;
// A folder as its files meet: by its identity where it exists, else by its name.
std::string FolderKeyOf(const std::string& folder) {
    const std::string name = folder.empty() ? "." : folder;
    if (const std::optional<TFileIdentity> identity = IdentityOfName(name)) {
        return std::to_string(identity->Device) + ":" + std::to_string(identity->Inode);
    }
    return "name:" + name;
}

// An existing name that may not be the only way to its file.
bool MayHaveOtherNames(const struct stat& info) {
    return !S_ISREG(info.st_mode) || info.st_nlink > 1;
}

bool IsPlainOrMissing(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return true;
    return !MayHaveOtherNames(info);
}

// The fixed targets of the jobs, each named once: no two in one folder by one name, and none that
// another name may reach.
bool FixedTargetsApart(const TBatchRequest& request) {
    std::set<std::pair<std::string, std::string>> seen;
    for (std::size_t index = 0; index < request.Sources.size(); ++index) {
        const TSourceJob job = PlanJob(request, index);
        std::vector<std::string> names;
        if (job.Target) {
            if (const auto* named = std::get_if<TNamedFile>(&*job.Target)) {
                names.push_back(named->Path);
            }
        } else {
            // Whether the source is compressed is known once it is opened: both names count.
            names.push_back(ChainFileOf(job, false));
            if (std::string other = ChainFileOf(job, true); other != names.front()) {
                names.push_back(std::move(other));
            }
        }
        std::set<std::pair<std::string, std::string>> own;
        for (const std::string& path : names) {
            const auto [folder, name] = FolderAndName(path);
            own.emplace(FolderKeyOf(folder), Folded(name));
            if (!IsPlainOrMissing(path)) return false;
        }
        for (const auto& key : own) {
            if (!seen.insert(key).second) return false;
        }
    }
    return true;
}

// Files a record: the names STEM.ID.ptn of one folder, which two stems share when one of
// "STEM." begins the other; and in each folder no such name that exists under other names.
bool RecordFilesApart(const TBatchRequest& request) {
    std::map<std::string, std::pair<std::string, std::set<std::string>>> folders;
    for (std::size_t index = 0; index < request.Sources.size(); ++index) {
        const TSourceJob job = PlanJob(request, index);
        auto& [folder, stems] = folders[FolderKeyOf(job.Folder)];
        folder = job.Folder.empty() ? "." : job.Folder;
        const std::string stem = Folded(job.Stem) + ".";
        for (std::size_t end = 1; end <= stem.size(); ++end) {
            if (stem[end - 1] == '.' && stems.contains(stem.substr(0, end))) return false;
        }
        const auto later = stems.lower_bound(stem);
        if (later != stems.end() && later->starts_with(stem)) return false;
        stems.insert(stem);
    }
    for (const auto& [key, entry] : folders) {
        const auto& [folder, stems] = entry;
        DIR* listing = ::opendir(folder.c_str());
        if (listing == nullptr) continue;  // the runs report a folder they cannot write into
        const std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
        while (const dirent* item = ::readdir(listing)) {
            const std::string name = Folded(item->d_name);
            if (!name.ends_with(kChainExtension)) continue;
            bool ours = false;
            for (std::size_t dot = name.find('.'); dot != std::string::npos && !ours;
                 dot = name.find('.', dot + 1)) {
                ours = stems.contains(name.substr(0, dot + 1));
            }
            if (!ours) continue;
            if (item->d_type == DT_LNK) return false;
            struct stat info {};
            if (::fstatat(::dirfd(listing), item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                MayHaveOtherNames(info)) {
                return false;
            }
        }
    }
    return true;
}

// An unnamed file in `folder`, or -1 with errno set.
int OpenUnnamedFile(const std::string& folder) {
    const std::string name = folder.empty() ? "." : folder;
    const int descriptor = ::open(name.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor >= 0) return descriptor;
    // File systems without O_TMPFILE: a name that is gone as soon as the file is open.
    std::string pattern = name + "/.ravelind-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(pattern.c_str());
    return named;
}

}  // namespace

std::size_t ThreadsFor(const TBatchRequest& request) {
    std::size_t threads = request.Jobs;
    if (threads == 0) threads = AvailableProcessors();
    return std::min(threads, std::max<std::size_t>(1, request.Sources.size()));
}

bool SourcesRunApart(const TBatchRequest& request) {
    if (request.Sources.size() < 2) return false;
    const TSinkKind kind = PlanJob(request, 0).Sink;
    switch (kind) {
        case skSharedFasta:
        case skSharedFeatures:
        case skCheck:
            return true;
        case skRecordFiles:
            return RecordFilesApart(request);
        case skChainFile:
        case skFasta:
        case skFeatures:
            return FixedTargetsApart(request);
    }
    return false;
}

TSpoolFile::TSpoolFile(const std::string& folder) {
    int descriptor = OpenUnnamedFile(folder);
    if (descriptor < 0) {
        const char* temporary = std::getenv("TMPDIR");
        descriptor =
            OpenUnnamedFile(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp");
    }
    if (descriptor < 0) ThrowSystemError(errno, frTarget);
    file_ = TFileHandle(descriptor, frTarget);
}

void TSpoolFile::ForEachPiece(const std::function<void(std::string_view piece)>& take) const {
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    off_t offset = 0;
    for (;;) {
        CheckInterruption();
        const ssize_t count = ::pread(file_.Descriptor(), buffer.get(), kPiece, offset);
        if (count < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(errno, frTarget);
        }
        if (count == 0) return;
        offset += count;
        take(std::string_view(buffer.get(), static_cast<std::size_t>(count)));
    }
}

bool TakesBackWritten(const TRunFile& target, bool compressed) {
    if (compressed) return false;
    struct stat info {};
    if (const auto* named = std::get_if<TNamedFile>(&target)) {
        // A missing file is made a regular one.
        return ::stat(named->Path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
    }
    const int descriptor = std::get<TOpenDescriptor>(target).Descriptor;
    return ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

void RunSideBySide(std::size_t count, std::size_t threads,
                   const std::function<void(std::size_t index)>& task,
                   const std::function<bool(std::size_t index)>& release,
                   const std::function<void(std::size_t index)>& waiting) {
    std::mutex lock;
    std::condition_variable ended;
    std::vector<char> done(count, 0);
    std::size_t next = 0;
    bool stop = false;
    TStopRequest stopRequest;
    const TStopRequest* callerRequest = ScopedStopRequest();
    std::size_t running = 0;  // threads that have not ended
    const auto work = [&] {
        const TStopScope scope(&stopRequest);
        for (;;) {
            std::size_t index = 0;
            {
                const std::lock_guard guard(lock);
                if (stop || next == count) {
                    --running;
                    ended.notify_all();
                    return;
                }
                index = next++;
            }
            task(index);
            {
                const std::lock_guard guard(lock);
                done[index] = 1;
            }
            ended.notify_all();
        }
    };
    std::vector<std::thread> pool;
    // A stop signal reaches one thread of the process: a thread that waits for a pipe wakes by a
    // signal of its own, its handler making the same request again; a caller's request, which no
    // handler made, by the waking signal.
    const auto wake = [&] {
        int signal = InterruptionSignal();
        if (signal == 0 && stopRequest.Signal() != 0) signal = WakingSignal();
        if (signal != 0) {
            for (std::thread& thread : pool) ::pthread_kill(thread.native_handle(), signal);
        }
    };
    const auto endAll = [&](int signal) noexcept {
        if (signal != 0) stopRequest.Request(signal);
        std::unique_lock guard(lock);
        stop = true;
        while (running > 0) {
            if (ended.wait_for(guard, std::chrono::milliseconds(100)) == std::cv_status::timeout) {
                wake();
            }
        }
        guard.unlock();
        for (std::thread& thread : pool) thread.join();
    };
    try {
        for (std::size_t thread = 0; thread < threads; ++thread) {
            {
                const std::lock_guard guard(lock);
                ++running;
            }
            try {
                pool.emplace_back(work);
            } catch (...) {
                const std::lock_guard guard(lock);
                --running;
                throw;
            }
        }
        constexpr auto kTick = std::chrono::milliseconds(100);
        auto nextTick = std::chrono::steady_clock::now() + kTick;
        for (std::size_t index = 0; index < count; ++index) {
            std::unique_lock guard(lock);
            while (done[index] == 0) {
                // Woken by every source that ends, not only by this one.
                ended.wait_until(guard, nextTick);
                if (std::chrono::steady_clock::now() < nextTick) continue;
                guard.unlock();
                if (callerRequest != nullptr && callerRequest->Signal() != 0) {
                    stopRequest.Request(callerRequest->Signal());
                }
                wake();
                waiting(index);
                nextTick = std::chrono::steady_clock::now() + kTick;
                guard.lock();
            }
            guard.unlock();
            if (!release(index)) {
                endAll(SIGPIPE);
                return;
            }
        }
    } catch (...) {
        const int signal = InterruptionSignal();
        endAll(signal != 0 ? signal : SIGTERM);
        throw;
    }
    endAll(0);
}
