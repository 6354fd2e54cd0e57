# Debian packages, one a component: `cpack` in a build folder.
set(ADAPTOR_MAINTAINER "maintainers <maintainers@localhost>" CACHE STRING
  "Whom the Debian packages name as their maintainer")

set(runtime libmediaplayer-adaptor0)
set(development libmediaplayer-adaptor-dev)
set(simulator libmediaplayer-adaptor-sim)
set(tools mediaplayer-adaptor-tools)
set(browser mediaplayer-adaptor-browser)
set(CPACK_COMPONENTS_ALL runtime development simulator tools)
if(TARGET vexa-browser)
  list(APPEND CPACK_COMPONENTS_ALL browser)
endif()
# Debian has the text of the licence.
file(WRITE ${PROJECT_BINARY_DIR}/copyright
  "Copyright: the authors of mediaplayer_adaptor\n\n"
  "License: Apache-2.0\n"
  "On Debian systems the text of the Apache License, Version 2.0, is in\n"
  "/usr/share/common-licenses/Apache-2.0.\n")

# Debian's own log of versions; what has changed stands in CHANGELOG.md.
string(TIMESTAMP now "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${PROJECT_BINARY_DIR}/changelog
  "mediaplayer-adaptor (${PROJECT_VERSION}) stable; urgency=low\n\n"
  "  * Release ${PROJECT_VERSION}; see CHANGELOG.md.\n\n -- ${ADAPTOR_MAINTAINER}  ${now}\n")
execute_process(COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/changelog)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${${component}})
  install(FILES ${PROJECT_BINARY_DIR}/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${${component}} COMPONENT ${component})
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${${component}} COMPONENT ${component})
endforeach()

install(FILES README.md CHANGELOG.md docs/browser-integration.md docs/porting.md docs/logging.md
  docs/errors.md docs/environment.md docs/design.md docs/mse.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${development} COMPONENT development)
install(FILES docs/platform-check.md docs/drm.md docs/trace.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${tools} COMPONENT tools)
install(FILES docs/browser.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${browser} COMPONENT browser)

# What the packages need of each other has this very version; the rest is read from the binaries.
set(same "(= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${runtime} ${same}")
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_DEPENDS "${development} ${same}")
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${runtime} ${same}")
if(ADAPTOR_GSTREAMER)  # plugins that the platform asks for by name, and the licence server
  string(APPEND CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS
    ", gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad"
    ", gstreamer1.0-libav, gstreamer1.0-x, python3, python3-cryptography")
endif()
set(CPACK_DEBIAN_BROWSER_PACKAGE_DEPENDS "${tools} ${same}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}
  ${PROJECT_BINARY_DIR}/platform/gstreamer ${PROJECT_BINARY_DIR}/platform/sim)
if(CMAKE_CROSSCOMPILING)
  # This machine's package database knows nothing of the other's libraries: names of Debian 12.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1, libjsoncpp25, libstdc++6 (>= 12), libxml2")
endif()

# Whoever builds a package against the library gets the dependency on the runtime from here.
file(WRITE ${PROJECT_BINARY_DIR}/shlibs
  "libmediaplayer_adaptor 0 ${runtime} (>= ${PROJECT_VERSION})\n")
# Packages with libraries have the loader's cache renewed.
file(WRITE ${PROJECT_BINARY_DIR}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${PROJECT_BINARY_DIR}/shlibs ${PROJECT_BINARY_DIR}/triggers)
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/triggers)
set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/triggers)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "media player adaptation library for television browsers
A browser opens libmediaplayer_adaptor.so to play media on a set-top box, by
address or pushed frame by frame, with a DRM agent and the switch between tuner
and players. The functions of the box's media engine (vexa_*) stay open in it:
the vendor's library provides them to the process.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "headers of the media player adaptation library
The interface for a browser, the contract for the vendor of a media engine, a
CMake package (MediaplayerAdaptor::adaptor) and a pkg-config file
(mediaplayer_adaptor).")
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_SIMULATOR_DESCRIPTION "simulated engine for the media player adaptation library
It takes the place of a box's engine where no media is wanted: a test scripts
what the engine answers and reports, and reads one transcript of all calls and
events. Not for a box.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION video)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "programs around the media player adaptation library
vexa-platform-check holds a media engine against the contract, vexa-logctl
switches the log of a running browser's modules. On a PC vexa-play plays media
as a browser would, on a GStreamer engine, and vexa-licence-server answers its
DRM requests with keys in the clear.")
set(CPACK_DEBIAN_BROWSER_PACKAGE_SECTION video)
set(CPACK_DEBIAN_BROWSER_DESCRIPTION "small television browser over the media player adaptation library
vexa-browser shows pages for televisions (HbbTV) on a PC. Their media objects,
DRM agent and Media Source Extensions are those of the library.")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT ${ADAPTOR_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
