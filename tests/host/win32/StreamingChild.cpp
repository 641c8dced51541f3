// The window's streaming tests' child on Windows: "endless" writes the start of a snapshot
// and then process records without end; "wrong" writes a line that is no snapshot and then
// waits ten minutes, its standard output open.

#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    if (std::strcmp(argv[1], "endless") == 0) {
        std::fputs(R"({"format": "ruroviz-snapshot", "version": 1, "processes": [{"id": 1})",
                   stdout);
        char records[4096 * 11 + 1] = {};
        for (int at = 0; at < 4096; ++at) {
            std::memcpy(records + at * 11, ",{\"id\": 2}\n", 11);
        }
        while (std::fwrite(records, 1, sizeof records - 1, stdout) == sizeof records - 1) {
        }
        return 0;
    }
    std::fputs("{\"format\": 7}\n", stdout);
    std::fflush(stdout);
    ::Sleep(600 * 1000);
    return 0;
}
