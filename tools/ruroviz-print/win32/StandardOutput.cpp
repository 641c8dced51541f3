// The Microsoft C runtime turns "\n" into "\r\n" on a stream in text mode, stdout's default;
// _setmode with _O_BINARY turns that off ("_setmode", C runtime reference).

#include "tools/ruroviz-print/StandardOutput.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

namespace ruroviz {

void UseBinaryStandardOutput() {
    std::cout.flush();
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace ruroviz
