#pragma once

// Reading the web configuration file before the server starts: a file that is missing, no
// regular file, no valid configuration, names certificate files that cannot be used or
// hashes that crypt does not take, throws WebConfigError naming the file and the member.
// Relative certificate paths count from the file's folder, as the exporter toolkit reads
// them.

#include <string>

#include "tools/ruroviz-exporter/WebConfig.h"

namespace ruroviz::exporter {

WebConfig ReadWebConfigFile(const std::string& path);

}  // namespace ruroviz::exporter
