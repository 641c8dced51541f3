# The layering the build keeps, checked over the sources' #include lines:
#   cmake -DSOURCE_DIR=<source root> -P cmake/CheckLayers.cmake
# Fails naming every file and line that breaks a rule:
# - a layer includes only the layers below it (the table below): host -> control -> tree
#   -> sysinfo, and the printer beside the host;
# - a core file (one outside every platform folder) includes no toolkit or operating-system
#   header, only the C++ standard library's and the project's own, and no header of a
#   platform folder. Platform folders are named for what they use: posix, linux, win32,
#   qt, x11, wherever they sit below a layer.
cmake_minimum_required(VERSION 3.22)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers.cmake: no SOURCE_DIR given (-DSOURCE_DIR=<source root>)")
endif()

# layer | what it may include
set(layers
  "sysinfo|sysinfo"
  "tree|sysinfo,tree"
  "control|sysinfo,tree,control"
  "host|sysinfo,tree,control,host"
  "tools/ruroviz-print|sysinfo,tree,control,tools/ruroviz-print"
  "tools/ruroviz-exporter|sysinfo,tree,tools/ruroviz-exporter")
set(platform_folders posix linux win32 qt x11)
list(JOIN platform_folders ", " platform_names)
# Headers a core file may include besides the project's own: the C++ standard library
# (C++20, [headers]).
set(standard_headers
  algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex
  concepts condition_variable coroutine deque exception execution filesystem format
  forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
  istream iterator latch limits list locale map memory memory_resource mutex new numbers
  numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span sstream stack stdexcept stop_token streambuf string
  string_view syncstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version)
# The exporter's libraries, portable C and C++ libraries all: the HTTP server, the web
# configuration's YAML, gzip, TLS and the Prometheus client library.
set(exporter_library_headers "httplib.h" "yaml-cpp/yaml.h" "zlib.h")
set(exporter_library_prefixes "^(openssl|prometheus)/")

# The layer of `path` (relative to the source root) and whether it is a core file.
function(layer_of path out_layer out_core)
  set(${out_layer} "" PARENT_SCOPE)
  foreach(entry IN LISTS layers)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 layer)
    string(LENGTH "${layer}/" length)
    string(SUBSTRING "${path}" 0 ${length} start)
    if(start STREQUAL "${layer}/")
      string(SUBSTRING "${path}" ${length} -1 inside)
      set(core TRUE)
      string(REPLACE "/" ";" parts "${inside}")
      list(POP_BACK parts)
      foreach(part IN LISTS parts)
        if(part IN_LIST platform_folders)
          set(core FALSE)
        endif()
      endforeach()
      set(${out_layer} ${layer} PARENT_SCOPE)
      set(${out_core} ${core} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(allowed_layers layer out)
  foreach(entry IN LISTS layers)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 name)
    if(name STREQUAL layer)
      list(GET entry 1 allowed)
      string(REPLACE "," ";" allowed "${allowed}")
      set(${out} ${allowed} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(is_standard_header header out)
  set(${out} FALSE PARENT_SCOPE)
  if(header IN_LIST standard_headers
     OR header IN_LIST exporter_library_headers OR header MATCHES "${exporter_library_prefixes}"
     OR header MATCHES "^c(assert|ctype|errno|fenv|float|inttypes|limits|locale|math|setjmp|signal|stdarg|stddef|stdint|stdio|stdlib|string|time|uchar|wchar|wctype)$")
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

set(faults "")
foreach(entry IN LISTS layers)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 layer)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.in)
  foreach(file IN LISTS files)
    layer_of(${file} own core)
    if(NOT own STREQUAL layer)
      continue()
    endif()
    allowed_layers(${layer} allowed)
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include")
    # file(STRINGS) gives no line numbers: find each line's number once.
    file(STRINGS ${SOURCE_DIR}/${file} all_lines)
    foreach(line IN LISTS lines)
      list(FIND all_lines "${line}" number)
      math(EXPR number "${number} + 1")
      set(where "${file}:${number}")
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(included ${CMAKE_MATCH_1})
        layer_of(${included} target_layer target_core)
        if(target_layer AND NOT target_layer IN_LIST allowed)
          list(APPEND faults "${where}: ${layer} includes \"${included}\" of the higher layer ${target_layer}")
        elseif(target_layer AND core AND NOT target_core)
          list(APPEND faults "${where}: the core file includes \"${included}\" of a platform folder")
        endif()
      elseif(core AND line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(included ${CMAKE_MATCH_1})
        is_standard_header(${included} standard)
        if(NOT standard)
          list(APPEND faults "${where}: the core file includes <${included}>, a toolkit or system header (its place is a platform folder: ${platform_names})")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "Layering: ${count} include(s) break the layers:\n  ${text}")
endif()
message(STATUS "Layering: every include keeps to its layer")
