# Read by cpack for each package it makes: the install components that
# package takes. Every package has the program, its man page, changelog,
# copyright file and completions (component teinvox); the Debian package
# adds its lintian overrides, and the others LICENSE (in Debian's the
# copyright file is the place of the licence).
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 teinvox_build)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(teinvox_components teinvox debian)
else()
  set(teinvox_components teinvox licence)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(component ${teinvox_components})
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${teinvox_build} teinvox ${component} /)
endforeach()
