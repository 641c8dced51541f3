#include "sysinfo/win32/EntryResolver.h"

#include <windows.h>

namespace ruroviz::win32 {

EntryAddress LoadEntry(const char* library, const char* entry) {
    HMODULE module = ::GetModuleHandleA(library);
    if (module == nullptr) {
        module = ::LoadLibraryA(library);
    }
    if (module == nullptr) {
        return nullptr;
    }
    // FARPROC has no parameters of its own; void (*)() is the type every function pointer
    // may be cast through without a -Wcast-function-type warning.
    return reinterpret_cast<EntryAddress>(::GetProcAddress(module, entry));
}

}  // namespace ruroviz::win32
