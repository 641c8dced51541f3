// The new file on POSIX: created with O_CREAT | O_EXCL | O_NOFOLLOW (open(2): never an
// existing file, never through a link) under a name nobody can guess, in the target's own
// folder, so that rename(2) replaces the target's directory entry in one step: whatever
// stood there (another user's file included) is unlinked, never written into. fsync(2) of
// the file before the rename and of the folder after it: a crash leaves the old file or the
// new one, whole ("Ensuring data reaches disk", LWN 457667).
//
// The folder is reached one name at a time, each opened without following a link, and a
// link on the way is followed only as the kernel's protected_symlinks rule allows it
// (may_follow_link in fs/namei.c), whether or not that rule is switched on: not where the
// link stands in a sticky folder anyone may write and belongs to neither this user nor
// the folder's owner, such as a link another user planted in /tmp to a folder of root's.

#include "tools/ruroviz-print/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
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

// The parts of a path between its slashes, "." and empty ones left out.
std::deque<std::string> PartsOf(std::string_view path) {
    std::deque<std::string> parts;
    while (!path.empty()) {
        const std::size_t slash = std::min(path.find('/'), path.size());
        if (slash > 0 && path.substr(0, slash) != ".") {
            parts.emplace_back(path.substr(0, slash));
        }
        path.remove_prefix(std::min(path.size(), slash + 1));
    }
    return parts;
}

// O_PATH: a place in the tree, neither read nor written (open(2)).
posix::UniqueFd OpenPlace(int at, const char* name) {
    return posix::UniqueFd(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Whether `link`, standing in `folder`, may be followed: fs/namei.c may_follow_link.
bool MayFollow(const struct stat& link, const struct stat& folder) {
    const bool stickyForAll = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !stickyForAll || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The text of the link `name` in `at`, read through a descriptor of the link itself, so
// that the owner checked is the owner of the text read.
std::string LinkText(int at, const std::string& name) {
    const posix::UniqueFd link(::openat(at, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat own {};
    struct stat folder {};
    if (!link || ::fstat(link.Get(), &own) != 0 || ::fstat(at, &folder) != 0) {
        throw Failure("cannot open its folder", errno);
    }
    if (!S_ISLNK(own.st_mode)) {
        throw Failure("cannot open its folder", EAGAIN);  // changed while it was looked at
    }
    if (!MayFollow(own, folder)) {
        throw WriteFailure("the link '" + name +
                           "' on its way stands in a folder anyone may write and belongs to "
                           "another user; not overwritten");
    }
    std::string text(4096, '\0');
    const ssize_t length = ::readlinkat(link.Get(), "", text.data(), text.size());
    if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
        throw Failure("cannot open its folder", length < 0 ? errno : ENAMETOOLONG);
    }
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The folder `path` names, reached as the comment at the top says.
posix::UniqueFd OpenFolder(const std::string& path) {
    constexpr int kMaxLinks = 40;  // MAXSYMLINKS, include/linux/namei.h
    posix::UniqueFd place = OpenPlace(AT_FDCWD, path.starts_with('/') ? "/" : ".");
    std::deque<std::string> parts = PartsOf(path);
    int links = 0;
    while (place && !parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        struct stat entry {};
        if (part != ".." &&
            ::fstatat(place.Get(), part.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(entry.st_mode)) {
            if (++links > kMaxLinks) {
                throw Failure("cannot open its folder", ELOOP);
            }
            const std::string text = LinkText(place.Get(), part);
            std::deque<std::string> target = PartsOf(text);
            parts.insert(parts.begin(), target.begin(), target.end());
            if (text.starts_with('/')) {
                place = OpenPlace(AT_FDCWD, "/");
            }
            continue;
        }
        place = OpenPlace(place.Get(), part.c_str());
    }
    if (!place) {
        throw Failure("cannot open its folder", errno);
    }
    posix::UniqueFd folder(::openat(place.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        throw Failure("cannot open its folder", errno);
    }
    return folder;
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
    platform_->folder = OpenFolder(name.folder);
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
