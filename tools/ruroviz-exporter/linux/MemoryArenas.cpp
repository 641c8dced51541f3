#include "tools/ruroviz-exporter/MemoryArenas.h"

#include <malloc.h>

namespace ruroviz::exporter {

void LimitMemoryArenas() { ::mallopt(M_ARENA_MAX, 2); }

}  // namespace ruroviz::exporter
