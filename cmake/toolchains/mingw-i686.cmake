# The 32-bit Windows build: MinGW-w64 for i686, run under Wine's WoW64.
set(RUROVIZ_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
