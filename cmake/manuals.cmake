# Manual pages from the programs' own --help, where help2man is there and the programs run here.
find_program(HELP2MAN help2man)
if(NOT HELP2MAN OR CMAKE_CROSSCOMPILING OR ADAPTOR_SANITIZE)
  return()
endif()

set(manuals "")
# add_manual(NAME PROGRAM DEPENDENCY [COMPONENT]): in the package of the tools, or of COMPONENT.
function(add_manual name program dependency)
  set(component tools)
  if(ARGC GREATER 3)
    set(component ${ARGV3})
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${name}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
            --version-string=${PROJECT_VERSION} --output=${page} ${program}
    COMMAND gzip -9nf ${page}
    DEPENDS ${dependency} VERBATIM)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  set(manuals ${manuals} ${page}.gz PARENT_SCOPE)
endfunction()

foreach(tool IN ITEMS vexa-play vexa-logctl vexa-trace vexa-platform-check)
  if(TARGET ${tool})
    add_manual(${tool} $<TARGET_FILE:${tool}> ${tool})
  endif()
endforeach()
if(TARGET vexa-browser)
  add_manual(vexa-browser $<TARGET_FILE:vexa-browser> vexa-browser browser)
endif()
if(ADAPTOR_GSTREAMER)
  foreach(script IN ITEMS apps/licence_server/vexa-licence-server)
    cmake_path(GET script FILENAME name)
    add_manual(${name} ${PROJECT_SOURCE_DIR}/${script} ${PROJECT_SOURCE_DIR}/${script})
  endforeach()
  add_manual(vexa-package-cenc ${PROJECT_SOURCE_DIR}/scripts/package_cenc.py
    ${PROJECT_SOURCE_DIR}/scripts/package_cenc.py)
endif()
add_custom_target(manuals ALL DEPENDS ${manuals})
