# Compiler settings every target of the project shares. A library links ruroviz_defaults
# inside $<BUILD_INTERFACE:...>: the warnings, sanitizers and hardening are this build's,
# never an installed library's users'.

# Position-independent code everywhere: the installed static libraries link into other
# projects' shared libraries (a Qt plugin), and the programs are position-independent
# executables.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()

# Libraries in the multiarch folder below /usr (lib/x86_64-linux-gnu), where GNUInstallDirs
# puts them for the packages' prefix /usr; a build for another prefix may set its own.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CMAKE_INSTALL_LIBDIR
   AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
    "Object code libraries (lib/<multiarch>, as for the prefix /usr)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/IncludeRoots.cmake)

add_library(ruroviz_defaults INTERFACE)
target_compile_options(ruroviz_defaults INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Werror -Wpedantic>)

if(RUROVIZ_SANITIZE)
  target_compile_options(ruroviz_defaults INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(ruroviz_defaults INTERFACE -fsanitize=address,undefined)
endif()

# The fuzz build: coverage for libFuzzer in every library, and the sanitizers that turn a
# fault into a finding. The fuzz targets themselves link libFuzzer (fuzz/CMakeLists.txt).
if(RUROVIZ_FUZZ)
  target_compile_options(ruroviz_defaults INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  target_link_options(ruroviz_defaults INTERFACE -fsanitize=address,undefined)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Hardening.cmake)

# How long listing a test program's tests may take: gtest_discover_tests' own 5 seconds
# natively. Under Wine (cross builds) a program can hang at its exit on a loaded machine;
# cmake/wine-run.sh then asks again, three times at most, each within 90 seconds.
if(CMAKE_CROSSCOMPILING)
  set(RUROVIZ_DISCOVERY_TIMEOUT 300)
else()
  set(RUROVIZ_DISCOVERY_TIMEOUT 5)
endif()

# A GoogleTest executable registered with CTest; ENVIRONMENT (VAR=value ...) is set for
# every test it holds.
function(ruroviz_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock ruroviz_defaults)
  target_compile_definitions(${name} PRIVATE RUROVIZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(T_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${RUROVIZ_DISCOVERY_TIMEOUT} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${RUROVIZ_DISCOVERY_TIMEOUT})
  endif()
endfunction()
