#include "tools/ruroviz-exporter/Log.h"

#include "sysinfo/SafeText.h"
#include "sysinfo/UtcNow.h"

namespace ruroviz::exporter {

std::string LogValue(std::string_view message) {
    std::string quoted = "\"";
    for (const char c : EscapeForTerminal(message)) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void Log::Write(std::string_view level, std::string_view message) {
    const std::string line =
        "ts=" + UtcNowText() + " level=" + std::string(level) + " msg=" + LogValue(message) + "\n";
    const std::lock_guard lock(mutex_);
    out_ << line << std::flush;
}

}  // namespace ruroviz::exporter
