#pragma once

// The exporter's log: one line a message on standard error, in the logfmt that Prometheus's
// own programs write ("ts=2026-12-22T11:00:00Z level=info msg=\"...\""), so that the
// journal and the tools read both alike. Messages carry texts from outside (paths, client
// addresses), so the line is escaped for a terminal. Safe to use from every thread.

#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace ruroviz::exporter {

class Log {
  public:
    explicit Log(std::ostream& out) : out_(out) {}

    void Info(std::string_view message) { Write("info", message); }
    void Warn(std::string_view message) { Write("warn", message); }
    void Error(std::string_view message) { Write("error", message); }

  private:
    void Write(std::string_view level, std::string_view message);

    std::mutex mutex_;
    std::ostream& out_;
};

// `message` as a logfmt value: quoted, with \ and " escaped, and every control character
// shown as the terminal escape shows it.
std::string LogValue(std::string_view message);

}  // namespace ruroviz::exporter
