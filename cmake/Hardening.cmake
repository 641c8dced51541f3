# Hardening of the programs and libraries as Debian builds its packages: fortified C library
# calls, stack protector, read-only relocations bound at start (relro, bindnow). The flags
# are the ones dpkg-buildflags gives with every hardening feature on (dpkg-buildflags(1),
# "hardening"), where that tool is installed; the same set otherwise.
set(release_types Release RelWithDebInfo MinSizeRel)
if(CMAKE_BUILD_TYPE IN_LIST release_types AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND NOT RUROVIZ_SANITIZE AND NOT RUROVIZ_FUZZ)
  set(hardening_default ON)
else()
  set(hardening_default OFF)
endif()
option(RUROVIZ_HARDENING "Build with the distribution's hardening flags (on in release builds)"
  ${hardening_default})

# The hardening flags among what `dpkg-buildflags --get <kind>` prints (its optimisation,
# debug and file-prefix flags are the build type's business).
function(ruroviz_dpkg_hardening_flags out kind pattern)
  find_program(RUROVIZ_DPKG_BUILDFLAGS dpkg-buildflags)
  mark_as_advanced(RUROVIZ_DPKG_BUILDFLAGS)
  set(flags "")
  if(RUROVIZ_DPKG_BUILDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${RUROVIZ_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE printed OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(NOT failed)
      separate_arguments(printed UNIX_COMMAND "${printed}")
      foreach(flag IN LISTS printed)
        if(flag MATCHES "${pattern}")
          list(APPEND flags ${flag})
        endif()
      endforeach()
    endif()
  endif()
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

if(RUROVIZ_HARDENING)
  ruroviz_dpkg_hardening_flags(preprocessor CPPFLAGS "^-D_FORTIFY_SOURCE=")
  ruroviz_dpkg_hardening_flags(compiler CXXFLAGS
    "^-fstack-protector|^-fstack-clash-protection$|^-fcf-protection")
  ruroviz_dpkg_hardening_flags(linker LDFLAGS "^-Wl,-z,")
  if(NOT preprocessor)
    set(preprocessor -D_FORTIFY_SOURCE=2)
  endif()
  if(NOT compiler)
    set(compiler -fstack-protector-strong)
  endif()
  if(NOT linker)
    set(linker -Wl,-z,relro -Wl,-z,now)
  endif()
  # -U first: a compiler that defines _FORTIFY_SOURCE itself (as Ubuntu's does) would see it
  # redefined, a warning and so an error here. Fortification works in optimised code only,
  # which is why the option is on in the release builds alone.
  target_compile_options(ruroviz_defaults INTERFACE -U_FORTIFY_SOURCE ${preprocessor} ${compiler})
  target_link_options(ruroviz_defaults INTERFACE ${linker})
  message(STATUS "Hardening: ${preprocessor} ${compiler} ${linker}")
endif()
