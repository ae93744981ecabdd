# Installs the library, its headers and a package config, so that a user can
#   find_package(quorvel) and target_link_libraries(app PRIVATE quorvel::quorvel)

include(CMakePackageConfigHelpers)

install(TARGETS quorvel quorvel_device EXPORT quorvelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

foreach(_dir vorx_tetrahedron vorx_device)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/src/${_dir}/" DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${_dir}
    FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp" PATTERN "*.cuh")
endforeach()

install(EXPORT quorvelTargets NAMESPACE quorvel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/quorvel)

configure_package_config_file(cmake/quorvelConfig.cmake.in
  "${PROJECT_BINARY_DIR}/quorvelConfig.cmake"
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/quorvel)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/quorvelConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/quorvelConfig.cmake" "${PROJECT_BINARY_DIR}/quorvelConfigVersion.cmake"
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/quorvel)
