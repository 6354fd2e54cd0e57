# Manual pages from the programs' own --help, where help2man is there and the programs run here.
find_program(HELP2MAN help2man)
if(NOT HELP2MAN OR CMAKE_CROSSCOMPILING OR ADAPTOR_SANITIZE)
  return()
endif()

set(manuals "")
# add_manual(NAME PROGRAM DEPENDENCY WHAT_IT_DOES [COMPONENT]): in the package of the tools, or of
# COMPONENT.
function(add_manual name program dependency what)
  set(component tools)
  if(ARGC GREATER 4)
    set(component ${ARGV4})
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${name}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
            --version-string=${PROJECT_VERSION} --name=${what} --output=${page} ${program}
    COMMAND gzip -9nf ${page}
    DEPENDS ${dependency} VERBATIM)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  set(manuals ${manuals} ${page}.gz PARENT_SCOPE)
endfunction()

set(vexa-play_does "play media as a television browser does")
set(vexa-logctl_does "switch the module log of processes that use the media library")
set(vexa-trace_does "record, show, check and replay the calls of a media library")
set(vexa-platform-check_does "check a media platform against its contract")
foreach(tool IN ITEMS vexa-play vexa-logctl vexa-trace vexa-platform-check)
  if(TARGET ${tool})
    add_manual(${tool} $<TARGET_FILE:${tool}> ${tool} ${${tool}_does})
  endif()
endforeach()
if(TARGET vexa-browser)
  add_manual(vexa-browser $<TARGET_FILE:vexa-browser> vexa-browser
    "show pages for televisions" browser)
endif()
if(ADAPTOR_GSTREAMER)
  set(server ${PROJECT_SOURCE_DIR}/apps/licence_server/vexa-licence-server)
  add_manual(vexa-licence-server ${server} ${server} "a licence server for tests")
  add_manual(vexa-package-cenc ${PROJECT_SOURCE_DIR}/scripts/package_cenc.py
    ${PROJECT_SOURCE_DIR}/scripts/package_cenc.py "protect a clip by Common Encryption")
endif()
add_custom_target(manuals ALL DEPENDS ${manuals})
