# The 64-bit Windows build: MinGW-w64 for x86_64, run under Wine.
set(RUROVIZ_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
