# Installs the polkit action of "ruroviz --all" (org.ruroviz.capture.policy.in) naming the
# capture program where this install puts it. Runs at install time, from the install
# script (packaging/CMakeLists.txt), where CMAKE_INSTALL_PREFIX is the prefix being
# installed to, which may not be the one the build was configured with. Given:
#   RUROVIZ_POLICY_TEMPLATE  the action's template
#   RUROVIZ_POLICY_WORK      a folder of the build for the written action
#   RUROVIZ_CAPTURE_FOLDER   the capture program's install folder (below the prefix, or absolute)
#   RUROVIZ_POLICY_FOLDER    the actions' install folder (likewise)

# `folder` below the prefix of this install, unless it is absolute already.
function(ruroviz_installed_path out folder)
  if(NOT IS_ABSOLUTE "${folder}")
    set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
  cmake_path(SET folder NORMALIZE "${folder}")
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

ruroviz_installed_path(capture_folder "${RUROVIZ_CAPTURE_FOLDER}")
set(RUROVIZ_CAPTURE_PATH "${capture_folder}/ruroviz-capture")
# pkexec compares the absolute path it runs with the action's; the path is XML text, so
# only characters that need no escaping there are taken.
if(NOT RUROVIZ_CAPTURE_PATH MATCHES "^/[A-Za-z0-9_.+/-]+$")
  message(FATAL_ERROR "The polkit action cannot name \"${RUROVIZ_CAPTURE_PATH}\": install "
    "to a prefix of letters, digits and the characters _.+-/ alone")
endif()
configure_file("${RUROVIZ_POLICY_TEMPLATE}" "${RUROVIZ_POLICY_WORK}/org.ruroviz.capture.policy"
  @ONLY)
ruroviz_installed_path(policy_folder "${RUROVIZ_POLICY_FOLDER}")
file(INSTALL DESTINATION "${policy_folder}" TYPE FILE
  FILES "${RUROVIZ_POLICY_WORK}/org.ruroviz.capture.policy")
