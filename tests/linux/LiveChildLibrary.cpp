// A shared library that the live test's child loads, so that its module list holds a
// library of known path.

extern "C" int RurovizLiveChildMark() { return 42; }
