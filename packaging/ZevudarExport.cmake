# The CMake package Zevudar: the control's libraries under the names other projects link,
# their public headers, and a config file with one component per library:
#   Zevudar::Core      the headless control (tree, properties, events, commands)
#   Zevudar::Qt        the control as a Qt 6 widget; finds Qt6 Widgets
#   Zevudar::Live      this system's services for the control
#   Zevudar::Snapshot  the services replayed from a capture file, and the recorder
# The libraries those link in turn (Zevudar::Services, the system services interface and
# routines; Zevudar::Tree, the tree view and its builder; any other the build adds, named
# after its target without "ruroviz_") come with Core and are linked through the four.

# What each component is: the component | the target | the headers its users include.
set(zevudar_components
  "Core|zevudar|control/Zevudar.h"
  "Qt|zevudar_qt|control/qt/ZevudarWidget.h"
  "Live|ruroviz_live|sysinfo/LiveServices.h"
  "Snapshot|ruroviz_snapshot|sysinfo/snapshot/SnapshotReader.h,sysinfo/snapshot/SnapshotServices.h,sysinfo/snapshot/SnapshotWriter.h,sysinfo/snapshot/SnapshotRecorder.h")
# The export names of the libraries below the components.
set(zevudar_internal_names
  ruroviz_sysinfo Services
  ruroviz_tree Tree)

# The headers `headers` include from the source tree ("layer/Name.h"), they included.
function(zevudar_header_closure out)
  set(closure "")
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST closure)
      continue()
    endif()
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "Zevudar package: the public header ${header} does not exist")
    endif()
    list(APPEND closure ${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      list(APPEND pending ${included})
    endforeach()
  endwhile()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

# The project's library targets `target` links, directly or not (aliases resolved; imported
# targets such as Qt6::Widgets and what is linked for this build only are the consumers'
# to find or none of theirs).
function(zevudar_linked_libraries out target)
  set(closure "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      set(current ${aliased})
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported OR current IN_LIST closure)
      continue()
    endif()
    list(APPEND closure ${current})
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link MATCHES "\\$<")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_ITEM closure ${target})
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

set(ZEVUDAR_WITH_QT OFF)
set(ZEVUDAR_COMPONENTS "")
set(public_headers "")
set(roots "")
set(internal "")
foreach(entry IN LISTS zevudar_components)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 component)
  list(GET entry 1 target)
  list(GET entry 2 headers)
  if(NOT TARGET ${target})
    continue()
  endif()
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    set(target ${aliased})
  endif()
  list(APPEND ZEVUDAR_COMPONENTS ${component})
  list(APPEND roots ${target})
  set(zevudar_${component}_target ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${component})
  target_compile_features(${target} INTERFACE cxx_std_20)
  string(REPLACE "," ";" headers "${headers}")
  list(APPEND public_headers ${headers})
  zevudar_linked_libraries(linked ${target})
  set(zevudar_${component}_linked ${linked})
  list(APPEND internal ${linked})
  if(component STREQUAL "Qt")
    set(ZEVUDAR_WITH_QT ON)
  endif()
endforeach()
if(NOT "Core" IN_LIST ZEVUDAR_COMPONENTS)
  return()
endif()
list(REMOVE_DUPLICATES internal)
list(REMOVE_ITEM internal ${roots})

# The components each component links besides Core (on Windows the snapshot reader links
# the live backend's library), loaded before it.
set(ZEVUDAR_COMPONENT_NEEDS "")
foreach(component IN LISTS ZEVUDAR_COMPONENTS)
  foreach(other IN LISTS ZEVUDAR_COMPONENTS)
    if(NOT other STREQUAL "Core" AND zevudar_${other}_target IN_LIST zevudar_${component}_linked)
      string(APPEND ZEVUDAR_COMPONENT_NEEDS "list(APPEND _zevudar_needs_${component} ${other})\n")
    endif()
  endforeach()
endforeach()

# What an installed library may not hand its users: the flags of this build
# (ruroviz_defaults, linked as $<BUILD_INTERFACE:ruroviz_defaults>), and the source tree as
# an include folder (ruroviz_publish_headers gives the layer's include root instead). A
# library that does is named, and the package left out, rather than the build stopped.
set(offences "")
foreach(target IN LISTS roots internal)
  get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  if(links MATCHES "(^|;)(\\$<LINK_ONLY:)?ruroviz_defaults")
    list(APPEND offences "${target} links ruroviz_defaults (link $<BUILD_INTERFACE:ruroviz_defaults>)")
  endif()
  get_target_property(folders ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(folders)
    list(FIND folders ${PROJECT_SOURCE_DIR} at)
    if(at GREATER_EQUAL 0)
      list(APPEND offences "${target} publishes the source tree (ruroviz_publish_headers(${target} <layer>))")
    endif()
  endif()
endforeach()
list(REMOVE_ITEM internal ruroviz_defaults)
if(offences)
  string(REPLACE ";" "\n  " offences "${offences}")
  message(WARNING "The Zevudar CMake package is left out of the install:\n  ${offences}")
  return()
endif()

foreach(target IN LISTS internal)
  list(FIND zevudar_internal_names ${target} at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET zevudar_internal_names ${at} name)
  else()
    # ruroviz_win32_text -> Win32Text
    string(REGEX REPLACE "^ruroviz_" "" name ${target})
    string(REPLACE "_" ";" words ${name})
    set(name "")
    foreach(word IN LISTS words)
      string(SUBSTRING ${word} 0 1 first)
      string(SUBSTRING ${word} 1 -1 rest)
      string(TOUPPER ${first} first)
      string(APPEND name ${first}${rest})
    endforeach()
  endif()
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
endforeach()

# The headers, at their places below include/zevudar ("control/Zevudar.h").
zevudar_header_closure(installed_headers ${public_headers})
foreach(header IN LISTS installed_headers)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zevudar/${folder} COMPONENT development)
endforeach()

# One targets file per component; Core's holds the libraries below the components too.
set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Zevudar)
foreach(component IN LISTS ZEVUDAR_COMPONENTS)
  set(targets ${zevudar_${component}_target})
  if(component STREQUAL "Core")
    list(APPEND targets ${internal})
  endif()
  install(TARGETS ${targets} EXPORT Zevudar${component}Targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  foreach(target IN LISTS targets)
    ruroviz_strip_installed(${target} ${CMAKE_INSTALL_LIBDIR} development)
  endforeach()
  install(EXPORT Zevudar${component}Targets NAMESPACE Zevudar:: DESTINATION ${config_dir}
    COMPONENT development)
endforeach()
configure_package_config_file(ZevudarConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/ZevudarConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ZevudarConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ZevudarConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/ZevudarConfigVersion.cmake
  DESTINATION ${config_dir} COMPONENT development)
ruroviz_install_package_documents(libzevudar-dev development)
