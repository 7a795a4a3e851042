# Installs the headers and a CMake package for the target tavrel::tavrel:
#   find_package(tavrel CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE tavrel::tavrel)
# The exported target keeps its C++17 requirement and -ffp-contract=off.
# Everything here is the `cpp` install component; the wheel installs only the
# `python` component (pyproject.toml), so site-packages gets no include/ tree.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

# Header-only: the package is the same for every architecture.
set(TAVREL_CMAKE_DIR ${CMAKE_INSTALL_DATADIR}/cmake/tavrel)

install(TARGETS tavrel EXPORT tavrelTargets COMPONENT cpp INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT cpp
  FILES_MATCHING PATTERN "*.hpp")
install(EXPORT tavrelTargets NAMESPACE tavrel:: DESTINATION ${TAVREL_CMAKE_DIR} COMPONENT cpp)

configure_package_config_file(cmake/tavrelConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/tavrelConfig.cmake
  INSTALL_DESTINATION ${TAVREL_CMAKE_DIR})
# 0.x: a new minor version may change the interface.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/tavrelConfigVersion.cmake
  COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/tavrelConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/tavrelConfigVersion.cmake
  DESTINATION ${TAVREL_CMAKE_DIR} COMPONENT cpp)
