// On POSIX systems a stream's bytes are its file's bytes: nothing to switch.

#include "tools/ruroviz-print/StandardOutput.h"

namespace ruroviz {

void UseBinaryStandardOutput() {}

}  // namespace ruroviz
