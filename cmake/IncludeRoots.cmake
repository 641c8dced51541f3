# Include roots: a library's headers are included as "<folder>/Name.h" ("tree/TreeView.h"),
# found through a folder of the build that holds that one layer (a link to its source
# folder) instead of the whole source tree. A target sees the roots of the libraries it
# links and no other, so a lower layer that includes a higher one does not compile. An
# installed library's users find the same names below include/zevudar.
include(GNUInstallDirs)

set(RUROVIZ_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

# The build folder that holds `folder` alone, made on first use.
function(ruroviz_include_root out folder)
  string(REPLACE "/" "-" name ${folder})
  set(root ${RUROVIZ_INCLUDE_ROOTS}/${name})
  set(link ${root}/${folder})
  set(current "")
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
  endif()
  if(NOT current STREQUAL "${PROJECT_SOURCE_DIR}/${folder}")
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(REMOVE ${link})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# ruroviz_publish_headers(<target> <folder>): <target>'s sources and users include the
# headers of <folder> (a layer: sysinfo, tree, control, host, tools/ruroviz-print).
function(ruroviz_publish_headers target folder)
  ruroviz_include_root(root ${folder})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${root}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/zevudar>)
endfunction()
