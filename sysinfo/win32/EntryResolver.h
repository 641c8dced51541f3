#pragma once

// How the Windows backend finds an entry by library and name. The default looks in the
// libraries themselves; tests pass a resolver that substitutes some entries, to reach the
// answers a test system cannot give.

#include <functional>

namespace ruroviz::win32 {

// Every entry travels under this one generic type (the type GetProcAddress's result is cast
// through); the binding table casts it back to the entry's own signature.
using EntryAddress = void (*)();

// nullptr: the library or the entry is missing.
using EntryResolver = std::function<EntryAddress(const char* library, const char* entry)>;

// The entry from the library itself: the library is loaded on first use (LoadLibraryA) and
// stays loaded; GetProcAddress finds the entry.
EntryAddress LoadEntry(const char* library, const char* entry);

}  // namespace ruroviz::win32
