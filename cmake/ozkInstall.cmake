# Install rules of the component library: every layer's archive and headers, the CMake package
# (find_package(ozk CONFIG) gives ozk::base, ozk::net, ...) and one pkg-config file per layer.
#
# Installed layout (relative to the prefix):
#   include/ozk/<layer>/*.h          included as "<layer>/name.h" with -I<prefix>/include/ozk
#   lib/libozk_<layer>.a
#   lib/cmake/ozk/ozkConfig.cmake    ozkConfigVersion.cmake, ozkTargets*.cmake
#   lib/pkgconfig/ozk-<layer>.pc
include(CMakePackageConfigHelpers)

set(OZK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ozk)
set(OZK_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(OZK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/ozk)
set(OZK_GENERATED_INCLUDEDIR ${PROJECT_BINARY_DIR}/include)

# Declares one layer's library for the build tree and the install tree:
#   ozk_library(ozk_net LAYER net
#     REQUIRES ozk-base            pkg-config modules of the layers below (public)
#     REQUIRES_PRIVATE openssl     pkg-config modules of the system libraries linked privately
#     LIBS_PRIVATE -pthread)       further flags a static link needs
# The target is exported as ozk::<layer>; its include folder is the source root in the build
# tree and include/ozk in the install tree, and it asks for C++20.
function(ozk_library target)
  cmake_parse_arguments(ARG "" "LAYER" "REQUIRES;REQUIRES_PRIVATE;LIBS_PRIVATE" ${ARGN})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${OZK_INSTALL_INCLUDEDIR}>)
  # The headers are C++20: a consumer's target is compiled as C++20 at least.
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${ARG_LAYER})
  set_property(GLOBAL APPEND PROPERTY OZK_LIBRARY_TARGETS ${target})
  set_property(GLOBAL APPEND PROPERTY OZK_LIBRARY_LAYERS ${ARG_LAYER})

  list(JOIN ARG_REQUIRES " " OZK_PC_REQUIRES)
  list(JOIN ARG_REQUIRES_PRIVATE " " OZK_PC_REQUIRES_PRIVATE)
  list(JOIN ARG_LIBS_PRIVATE " " OZK_PC_LIBS_PRIVATE)
  set(OZK_PC_NAME ozk-${ARG_LAYER})
  set(OZK_PC_LIBRARY ${target})
  # The prefix is found from the .pc file's own place, so an installed tree can be moved (and
  # `cmake --install --prefix DIR` needs no new configure).
  file(RELATIVE_PATH OZK_PC_PREFIX_FROM_PCFILEDIR
    ${CMAKE_INSTALL_PREFIX}/${OZK_INSTALL_PKGCONFIGDIR} ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" OZK_PC_PREFIX_FROM_PCFILEDIR "${OZK_PC_PREFIX_FROM_PCFILEDIR}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/ozk.pc.in
    ${PROJECT_BINARY_DIR}/pkgconfig/ozk-${ARG_LAYER}.pc @ONLY)
endfunction()

# The generated version header, base/ozkVersion.h, beside the base layer's headers.
configure_file(${PROJECT_SOURCE_DIR}/cmake/ozkVersion.h.in
  ${OZK_GENERATED_INCLUDEDIR}/base/ozkVersion.h @ONLY)

# Called once every layer is declared: the install rules for all of them.
function(ozk_install_library_package)
  get_property(lTargets GLOBAL PROPERTY OZK_LIBRARY_TARGETS)
  get_property(lLayers GLOBAL PROPERTY OZK_LIBRARY_LAYERS)
  install(TARGETS ${lTargets} EXPORT ozkTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  foreach(lLayer IN LISTS lLayers)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${lLayer}/
      DESTINATION ${OZK_INSTALL_INCLUDEDIR}/${lLayer} COMPONENT dev
      FILES_MATCHING PATTERN "*.h")
    install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/ozk-${lLayer}.pc
      DESTINATION ${OZK_INSTALL_PKGCONFIGDIR} COMPONENT dev)
  endforeach()
  install(FILES ${OZK_GENERATED_INCLUDEDIR}/base/ozkVersion.h
    DESTINATION ${OZK_INSTALL_INCLUDEDIR}/base COMPONENT dev)

  install(EXPORT ozkTargets NAMESPACE ozk:: DESTINATION ${OZK_INSTALL_CMAKEDIR} COMPONENT dev)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ozkConfig.cmake.in
    ${PROJECT_BINARY_DIR}/ozkConfig.cmake INSTALL_DESTINATION ${OZK_INSTALL_CMAKEDIR})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/ozkConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/ozkConfig.cmake ${PROJECT_BINARY_DIR}/ozkConfigVersion.cmake
    DESTINATION ${OZK_INSTALL_CMAKEDIR} COMPONENT dev)
endfunction()
