// The window on the demo snapshot, for the end-to-end run in a real X server: it opens
// Form1 over the demo machine with "Prozesse", one process and its "Eigenschaften" open
// and that category selected, then prints "ready" with the window's frame and client
// area on the screen and runs until it is closed:
//   ready <frame left> <top> <right> <bottom> <client left> <top> <width> <height> <dpi>

#include <windows.h>
// The common controls need <windows.h> first.
#include <commctrl.h>

#include <cstdio>

#include "host/Form1.h"
#include "host/win32/Form1Window.h"
#include "host/win32/Win32HostToolkit.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR commandLine, int /*show*/) {
    if (commandLine == nullptr || *commandLine == '\0') {
        std::fprintf(stderr, "usage: demo_window_win32 <snapshot.json>\n");
        return 2;
    }
    ruroviz::snapshot::SnapshotServices services(ruroviz::snapshot::ReadSnapshotFile(commandLine));
    ruroviz::win32::Win32HostToolkit toolkit;
    ruroviz::Form1 form(toolkit, services);
    ruroviz::win32::Form1Window window(form, toolkit, instance);
    toolkit.SetWindow(window.Handle());

    if (const auto category = form.Zevudar1.Nodes().Find("C2A")) {
        category->EnsureVisible();
        const HTREEITEM item = window.Tree().Model().ItemOf(category->Index());
        SendMessageW(window.Tree().Handle(), TVM_SELECTITEM, TVGN_CARET,
                     reinterpret_cast<LPARAM>(item));
    }
    window.Show(SW_SHOWNORMAL);
    SetFocus(window.Tree().Handle());

    RECT frame{};
    GetWindowRect(window.Handle(), &frame);
    RECT client{};
    GetClientRect(window.Handle(), &client);
    POINT origin{0, 0};
    ClientToScreen(window.Handle(), &origin);
    std::printf("ready %ld %ld %ld %ld %ld %ld %ld %ld %d\n", frame.left, frame.top, frame.right,
                frame.bottom, origin.x, origin.y, client.right, client.bottom, window.Dpi());
    std::fflush(stdout);
    return ruroviz::win32::RunMessageLoop(window);
}
