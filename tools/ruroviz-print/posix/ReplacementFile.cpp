// The new file on POSIX: created with O_CREAT | O_EXCL | O_NOFOLLOW (open(2): never an
// existing file, never through a link) under a name nobody can guess, in the target's own
// folder, so that rename(2) replaces the target's directory entry in one step: whatever
// stood there (another user's file included) is unlinked, never written into. fsync(2) of
// the file before the rename and of the folder after it: a crash leaves the old file or the
// new one, whole ("Ensuring data reaches disk", LWN 457667).

#include "tools/ruroviz-print/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "sysinfo/posix/UniqueFd.h"

namespace ruroviz {

namespace {

constexpr int kNameAttempts = 100;  // as glibc's mkstemp tries names (TMP_MAX is larger)
constexpr mode_t kOwnerOnly = 0600;

WriteFailure Failure(std::string_view what, int error) {
    return WriteFailure(std::string(what) + ": " + std::strerror(error));
}

struct TargetName {
    std::string folder;  // "." for a name without one
    std::string file;
};

TargetName SplitTarget(const std::string& target) {
    const auto slash = target.rfind('/');
    if (slash == std::string::npos) {
        return {".", target};
    }
    return {slash == 0 ? "/" : target.substr(0, slash), target.substr(slash + 1)};
}

// ".<name>.XXXXXX" with six random letters and digits, as mkstemp(3) makes them.
std::string RandomTemporaryName(const std::string& file, std::mt19937_64& random) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = "." + file + ".";
    for (int i = 0; i < 6; ++i) {
        name += kLetters[random() % (sizeof kLetters - 1)];
    }
    return name;
}

}  // namespace

// Also when the constructor fails half-way: closes what is open, removes the new file
// unless it was renamed into place.
struct ReplacementFile::Platform {
    posix::UniqueFd folder;
    posix::UniqueFd file;
    std::string temporaryName;
    std::string targetName;
    bool committed = false;

    Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    ~Platform() {
        file.Reset();
        if (!committed && !temporaryName.empty()) {
            ::unlinkat(folder.Get(), temporaryName.c_str(), 0);
        }
    }
};

ReplacementFile::ReplacementFile(const std::string& target)
    : platform_(std::make_unique<Platform>()) {
    const TargetName name = SplitTarget(target);
    if (name.file.empty() || name.file == "." || name.file == "..") {
        throw WriteFailure("not a regular file; not overwritten");
    }
    platform_->targetName = name.file;
    platform_->folder.Reset(::open(name.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!platform_->folder) {
        throw Failure("cannot open its folder", errno);
    }
    struct stat existing {};
    if (::fstatat(platform_->folder.Get(), name.file.c_str(), &existing, AT_SYMLINK_NOFOLLOW) ==
            0 &&
        !S_ISREG(existing.st_mode)) {
        throw WriteFailure("not a regular file; not overwritten");
    }
    std::mt19937_64 random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    for (int attempt = 0; attempt < kNameAttempts && !platform_->file; ++attempt) {
        const std::string candidate = RandomTemporaryName(name.file, random);
        platform_->file.Reset(::openat(platform_->folder.Get(), candidate.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                       kOwnerOnly));
        if (platform_->file) {
            platform_->temporaryName = candidate;
        } else if (errno != EEXIST) {
            throw Failure("cannot create a new file beside it", errno);
        }
    }
    if (!platform_->file) {
        throw Failure("cannot create a new file beside it", EEXIST);
    }
    // The umask may only take bits away; the mode is exactly the owner's, whatever it is.
    if (::fchmod(platform_->file.Get(), kOwnerOnly) != 0) {
        throw Failure("cannot write", errno);
    }
}

ReplacementFile::~ReplacementFile() = default;

void ReplacementFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(platform_->file.Get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            throw Failure("cannot write", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ReplacementFile::Commit() {
    if (::fsync(platform_->file.Get()) != 0) {
        throw Failure("cannot write", errno);
    }
    const int file = platform_->file.Release();
    // close(2) reports what a network file system could not write.
    if (::close(file) != 0) {
        throw Failure("cannot write", errno);
    }
    if (::renameat(platform_->folder.Get(), platform_->temporaryName.c_str(),
                   platform_->folder.Get(), platform_->targetName.c_str()) != 0) {
        throw Failure("cannot replace it", errno);
    }
    platform_->committed = true;
    if (::fsync(platform_->folder.Get()) != 0) {
        throw Failure("cannot write its folder", errno);
    }
}

}  // namespace ruroviz
