#include "sysinfo/linux/KeptProcessFiles.h"

#include <sys/resource.h>

#include <algorithm>
#include <unordered_set>

namespace ruroviz::linux {

namespace {

std::size_t DescriptorsOf(const ProcessFiles& files) {
    return (files.dir ? 1 : 0) + (files.stat ? 1 : 0) + (files.status ? 1 : 0);
}

}  // namespace

std::size_t KeptProcessFiles::DefaultCap() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 1024 / 4;  // the soft limit most systems start a program with
    }
    return static_cast<std::size_t>(limit.rlim_cur / 4);
}

void KeptProcessFiles::SetCap(std::size_t maxDescriptors) {
    cap_ = std::min(maxDescriptors, DefaultCap());
    if (descriptors_ > cap_) {
        kept_.clear();
        descriptors_ = 0;
    }
}

std::optional<ProcessFiles> KeptProcessFiles::Take(ProcessId pid) {
    const auto it = kept_.find(pid);
    if (it == kept_.end()) {
        return std::nullopt;
    }
    ProcessFiles files = std::move(it->second);
    kept_.erase(it);
    descriptors_ -= DescriptorsOf(files);
    return files;
}

void KeptProcessFiles::Keep(ProcessId pid, ProcessFiles files) {
    const std::size_t count = DescriptorsOf(files);
    if (count == 0 || descriptors_ + count > cap_ || kept_.contains(pid)) {
        return;  // `files` closes its descriptors
    }
    kept_.emplace(pid, std::move(files));
    descriptors_ += count;
}

void KeptProcessFiles::KeepOnly(const std::vector<ProcessId>& living) {
    if (kept_.empty()) {
        return;
    }
    const std::unordered_set<ProcessId> alive(living.begin(), living.end());
    std::erase_if(kept_, [&](const auto& entry) {
        if (alive.contains(entry.first)) {
            return false;
        }
        descriptors_ -= DescriptorsOf(entry.second);
        return true;
    });
}

}  // namespace ruroviz::linux
