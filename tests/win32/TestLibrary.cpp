// The library the live tests' child loads, so that the tree shows a module of our own.

extern "C" __declspec(dllexport) int RurovizTestLibraryMark() { return 42; }
