#pragma once

// The time stamps the exporter writes: a capture's capturedAt and its log lines' ts.

#include <string>

namespace ruroviz::exporter {

// "2026-12-22T11:00:00Z": now, in UTC, to the second.
std::string UtcNowText();

}  // namespace ruroviz::exporter
