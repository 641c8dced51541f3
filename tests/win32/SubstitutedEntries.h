#pragma once

// A resolver for the Windows backend that substitutes chosen entries (plain functions with
// the entry's own signature) and takes every other entry from the real libraries, or
// reports a whole library missing. It records what the backend asked for.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sysinfo/win32/EntryResolver.h"

namespace ruroviz::test {

template <typename Function>
win32::EntryAddress AddressOf(Function* function) {
    return reinterpret_cast<win32::EntryAddress>(function);
}

class SubstitutedEntries {
  public:
    SubstitutedEntries& With(const std::string& entry, win32::EntryAddress address) {
        substitutes_[entry] = address;
        return *this;
    }
    SubstitutedEntries& WithoutLibrary(const std::string& library) {
        missing_.insert(library);
        return *this;
    }

    // Lives no longer than this object.
    win32::EntryResolver Resolver() {
        return [this](const char* library, const char* entry) -> win32::EntryAddress {
            asked.emplace_back(library, entry);
            if (missing_.count(library) != 0) {
                return nullptr;
            }
            const auto substitute = substitutes_.find(entry);
            return substitute != substitutes_.end() ? substitute->second
                                                    : win32::LoadEntry(library, entry);
        };
    }

    std::vector<std::pair<std::string, std::string>> asked;  // library, entry

  private:
    std::map<std::string, win32::EntryAddress> substitutes_;
    std::set<std::string> missing_;
};

}  // namespace ruroviz::test
