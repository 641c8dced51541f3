// Ruroviz: the window on this machine's live system. It reads nothing from its command
// line or environment.

#include <windows.h>

#include <exception>
#include <memory>

#include "host/Form1.h"
#include "host/win32/Form1Window.h"
#include "host/win32/Win32HostToolkit.h"
#include "sysinfo/LiveServices.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"

namespace {

// Where this build has no live backend: an NT machine without processes and drivers, so
// the window shows its two roots and nothing else.
std::unique_ptr<ruroviz::SystemServices> ServicesOfThisMachine() {
    if (auto live = ruroviz::MakeLiveServices()) {
        return live;
    }
    return std::make_unique<ruroviz::snapshot::SnapshotServices>(ruroviz::snapshot::ParseSnapshot(
        R"({"format": "ruroviz-snapshot", "version": 1, "processes": [], "drivers": []})",
        "the empty machine"));
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int showCommand) {
    ruroviz::win32::Win32HostToolkit toolkit;
    try {
        auto services = ServicesOfThisMachine();
        ruroviz::Form1 form(toolkit, *services);
        ruroviz::win32::Form1Window window(form, toolkit, instance);
        toolkit.SetWindow(window.Handle());
        window.Show(showCommand);
        return ruroviz::win32::RunMessageLoop(window);
    } catch (const std::exception& error) {
        ruroviz::win32::ReportFailure(toolkit, error);
        return 1;
    }
}
