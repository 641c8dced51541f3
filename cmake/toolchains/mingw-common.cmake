# What both MinGW-w64 toolchains share: Debian's cross compilers of the "posix" thread
# model, static executables (so no MinGW runtime DLL has to be found at run time), and Wine
# as the emulator that runs the test executables, also at build time for test discovery.
# Expects RUROVIZ_MINGW_TRIPLET to be set by the including toolchain file.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)  # Windows 7, the oldest version the Windows build targets

set(CMAKE_C_COMPILER ${RUROVIZ_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RUROVIZ_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${RUROVIZ_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RUROVIZ_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Without -static the programs need libstdc++-6.dll and libgcc_s_*.dll beside them, and
# under Wine they end silently with exit code 53 where those are missing.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh)
