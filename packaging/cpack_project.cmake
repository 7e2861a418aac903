# Read by cpack for each package it makes: the install components that
# package takes. Every package has the program, its man page, changelog,
# copyright file and the bash and fish completions (component teinvox). The
# Debian package adds the zsh completion in vendor-completions and its
# lintian overrides (debian); the others LICENSE (in Debian's the copyright
# file is the place of the licence) and the zsh completion in
# site-functions (licence, zsh).
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 teinvox_build)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(teinvox_components teinvox debian)
else()
  set(teinvox_components teinvox licence zsh)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(component ${teinvox_components})
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${teinvox_build} teinvox ${component} /)
endforeach()
