#pragma once

// The process handles open at a moment, as a live system hands them out: OpenProcess makes
// its process the owner of the handle value until the last CloseHandle of that value, and a
// query on a handle answers for its current owner. Shared by the replay (owner: the
// process's place in the snapshot) and the recorder (owner: the process identifier).

#include <cstddef>
#include <optional>
#include <unordered_map>

#include "sysinfo/Records.h"

namespace ruroviz::snapshot {

template <typename Owner>
class OpenHandles {
  public:
    // One more OpenProcess answer `handle` for `owner`. A value still open for another owner,
    // which a live system never hands out twice, passes to the newest opener, so that it
    // answers for the process it was asked for.
    void Open(Handle handle, Owner owner) {
        auto [it, inserted] = open_.try_emplace(handle, Opened{owner, 0});
        if (it->second.owner != owner) {
            it->second = Opened{owner, 0};
        }
        ++it->second.count;
    }

    // One CloseHandle of `handle`; false where it is not open.
    bool Close(Handle handle) {
        const auto it = open_.find(handle);
        if (it == open_.end()) {
            return false;
        }
        if (--it->second.count == 0) {
            open_.erase(it);
        }
        return true;
    }

    // Who holds `handle` now; nothing where nobody does.
    std::optional<Owner> OwnerOf(Handle handle) const {
        const auto it = open_.find(handle);
        return it == open_.end() ? std::nullopt : std::optional<Owner>(it->second.owner);
    }

  private:
    struct Opened {
        Owner owner;
        std::size_t count;  // OpenProcess answers not yet closed
    };

    std::unordered_map<Handle, Opened> open_;
};

}  // namespace ruroviz::snapshot
