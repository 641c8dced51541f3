#pragma once

// The host's error reporting: the box that shows a failure (of a command, of an event, of
// the start), titled as the window, with the control's error text (control/ErrorReport.h),
// through the host's toolkit.

#include <exception>
#include <string>
#include <string_view>

#include "control/ErrorReport.h"
#include "control/HostToolkit.h"

namespace ruroviz {

inline constexpr std::string_view kErrorTitle = "Ruroviz";

// Shows `error` in the error box: critical, OK only.
inline void ReportFailure(HostToolkit& toolkit, const std::exception& error) {
    toolkit.ShowMessageBox({std::string(kErrorTitle), ErrorReportText(error), MessageIcon::Critical,
                            MessageButtons::Ok});
}

}  // namespace ruroviz
