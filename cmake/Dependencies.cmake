# The libraries the project builds on, found once for every folder. A cross build cannot use
# the host's GoogleTest (built for Linux) or put /usr/include on its include path (the host's
# C library headers would shadow MinGW's), so there both come from Debian's sources and
# headers in a form the cross compiler can use.

function(ruroviz_find_nlohmann_json)
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(nlohmann_json 3 REQUIRED)
    return()
  endif()
  # nlohmann JSON is header-only: copy its folder alone into the build tree.
  set(header_root /usr/include/nlohmann)
  if(NOT EXISTS ${header_root}/json.hpp)
    message(FATAL_ERROR "nlohmann JSON headers not found in ${header_root} (nlohmann-json3-dev)")
  endif()
  set(include_dir ${CMAKE_BINARY_DIR}/third-party/include)
  file(COPY ${header_root} DESTINATION ${include_dir})
  add_library(nlohmann_json INTERFACE)
  target_include_directories(nlohmann_json SYSTEM INTERFACE ${include_dir})
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
endfunction()

function(ruroviz_find_googletest)
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest REQUIRED)
    return()
  endif()
  set(source /usr/src/googletest)
  if(NOT EXISTS ${source}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${source} (googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  # Its own CMake files define the GTest::gtest_main and GTest::gmock targets used here.
  add_subdirectory(${source} ${CMAKE_BINARY_DIR}/third-party/googletest EXCLUDE_FROM_ALL)
endfunction()

# The JSON library checks what the product writes and reads; the product itself has its
# own writer and reader, so only the tests, benchmarks and fuzz targets use it.
if(RUROVIZ_BUILD_TESTS OR RUROVIZ_BUILD_BENCH OR RUROVIZ_FUZZ)
  ruroviz_find_nlohmann_json()
endif()
if(RUROVIZ_BUILD_TESTS)
  ruroviz_find_googletest()
endif()
