# What goes onto a box (runtime), to whoever builds against the library (development), to whoever
# develops without a box (simulator), and onto a PC (tools).
include(CMakePackageConfigHelpers)

set(headers_dir ${CMAKE_INSTALL_INCLUDEDIR}/mediaplayer_adaptor)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/MediaplayerAdaptor)

target_include_directories(mediaplayer_adaptor_headers INTERFACE
  $<INSTALL_INTERFACE:${headers_dir}>
  $<INSTALL_INTERFACE:${headers_dir}/platform/include>)
set_target_properties(mediaplayer_adaptor_headers PROPERTIES EXPORT_NAME headers)
set_target_properties(mediaplayer_adaptor PROPERTIES EXPORT_NAME adaptor)
set_target_properties(vexa_platform_sim PROPERTIES EXPORT_NAME platform_sim)

# Libraries lie next to each other, and find what they need there.
foreach(library IN ITEMS mediaplayer_adaptor vexa_platform_sim vexa_platform_gstreamer
    mediaplayer_adaptor_trace)
  if(TARGET ${library})
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "")
  endif()
endforeach()

# Browsers open the library by its unversioned name, so that the link belongs to the runtime.
install(TARGETS mediaplayer_adaptor EXPORT adaptor_targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT runtime)
install(TARGETS mediaplayer_adaptor_headers EXPORT adaptor_targets)
# A file of its own: who has no simulator must find the library all the same.
install(TARGETS vexa_platform_sim EXPORT simulator_targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT simulator NAMELINK_COMPONENT simulator)

foreach(header IN ITEMS
    interface/media_types.h interface/media_player_listener.h interface/mse_data_sink.h
    interface/media_player.h interface/drm_agent.h
    display_source/display_source_msg.h log/media_log.h log/module_log.h
    platform/include/vexa_types.h platform/include/vexa_media_engine.h
    platform/include/vexa_mse_engine.h platform/include/vexa_drm_engine.h
    platform/include/vexa_config.h platform/include/vexa_user_agent.h
    platform/include/vexa_diagnostics.h platform/include/vexa_engine_options.h
    platform/include/vexa_screen.h
    platform/include/base/logging.h)
  cmake_path(GET header PARENT_PATH header_parent)
  install(FILES ${header} DESTINATION ${headers_dir}/${header_parent} COMPONENT development)
endforeach()
install(FILES platform/sim/sim.h platform/sim/sim_drm.h platform/sim/sim_mse.h
  DESTINATION ${headers_dir}/platform/sim COMPONENT simulator)

# Both files find everything from where they lie: the tree can be moved.
install(EXPORT adaptor_targets NAMESPACE MediaplayerAdaptor:: DESTINATION ${package_dir}
  FILE MediaplayerAdaptorTargets.cmake COMPONENT development)
install(EXPORT simulator_targets NAMESPACE MediaplayerAdaptor:: DESTINATION ${package_dir}
  FILE MediaplayerAdaptorSimulatorTargets.cmake COMPONENT simulator)
configure_package_config_file(cmake/MediaplayerAdaptorConfig.cmake.in
  ${PROJECT_BINARY_DIR}/MediaplayerAdaptorConfig.cmake INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/MediaplayerAdaptorConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/MediaplayerAdaptorConfig.cmake
  ${PROJECT_BINARY_DIR}/MediaplayerAdaptorConfigVersion.cmake
  DESTINATION ${package_dir} COMPONENT development)
file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(cmake/mediaplayer_adaptor.pc.in ${PROJECT_BINARY_DIR}/mediaplayer_adaptor.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/mediaplayer_adaptor.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

foreach(tool IN ITEMS vexa-play vexa-logctl vexa-trace vexa-platform-check)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()
# Preloaded by its path, never linked.
install(TARGETS mediaplayer_adaptor_trace
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tools)
if(TARGET vexa_platform_gstreamer)
  install(TARGETS vexa_platform_gstreamer
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tools NAMELINK_SKIP)
  install(PROGRAMS apps/licence_server/vexa-licence-server
    DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()

install(PROGRAMS scripts/package_cenc.py
  DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME vexa-package-cenc COMPONENT tools)
install(DIRECTORY platform/skeleton
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mediaplayer_adaptor COMPONENT development)

include(cmake/manuals.cmake)
include(cmake/packages.cmake)
