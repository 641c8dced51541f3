#pragma once

// Label values as the exporter hands them to the text format: names and paths are bytes
// that a process chose, so they are repaired to valid UTF-8 the way every writer of the
// project repairs them (one U+FFFD per invalid byte), then cut to a length that no
// Prometheus's label_value_length_limit set for ordinary names refuses. The format's own
// escaping of \, " and line feeds is the serializer's.

#include <cstddef>
#include <string>
#include <string_view>

namespace ruroviz::exporter {

// The longest label value in bytes of UTF-8: enough for the paths of ordinary systems.
inline constexpr std::size_t kMaxLabelValueBytes = 256;

// `text` repaired, then cut after its last whole character within kMaxLabelValueBytes.
std::string LabelValue(std::string_view text);

}  // namespace ruroviz::exporter
