#pragma once

// Now as a time stamp: a capture's capturedAt, the exporter's log lines' ts.

#include <string>

namespace ruroviz {

// "2026-12-22T11:00:00Z": now, in UTC, to the second.
std::string UtcNowText();

}  // namespace ruroviz
