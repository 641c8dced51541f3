#include "tools/ruroviz-exporter/LabelValue.h"

#include "sysinfo/SafeText.h"

namespace ruroviz::exporter {

std::string LabelValue(std::string_view text) {
    std::string value = ReplaceInvalidUtf8(text);
    if (value.size() <= kMaxLabelValueBytes) {
        return value;
    }
    // Valid UTF-8 by now: back up over continuation bytes (10xxxxxx) to a character's start.
    std::size_t end = kMaxLabelValueBytes;
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) {
        --end;
    }
    value.resize(end);
    return value;
}

}  // namespace ruroviz::exporter
