// The live tests' child: loads the library named by its argument, says "ready" on standard
// output and waits until its standard input is closed.

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2 || ::LoadLibraryA(argv[1]) == nullptr) {
        return 2;
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char byte;
    while (std::fread(&byte, 1, 1, stdin) == 1) {
    }
    return 0;
}
