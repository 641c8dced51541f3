/*
 * Hands callers the Windows backend behind the general services interface.
 */
#include "sysinfo/LiveServices.h"

#include "sysinfo/win32/Win32Services.h"

namespace ruroviz {

std::unique_ptr<SystemServices> MakeLiveServices() {
    return std::make_unique<win32::Win32Services>();
}

}  // namespace ruroviz
