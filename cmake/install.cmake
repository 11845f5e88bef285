# Installation: the public headers, the module, the utility library and the tool,
# with a CMake package (find_package(emfilter)) and a pkg-config file.

include(CMakePackageConfigHelpers)

set(EMFILTER_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/emfilter)

# The headers a host compiles against, as an interface target of their own.
add_library(emfilter_headers INTERFACE)
target_include_directories(emfilter_headers INTERFACE
  $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(emfilter_headers PROPERTIES EXPORT_NAME headers)

# Binaries find libplxut beside the module and under the tool's ../lib once installed, and
# beside themselves in the build folder. The build folder's binaries carry the same search
# path as the installed ones: the one CMake would give them otherwise ends in an empty entry
# (room for the installed path), which the dynamic linker reads as the working directory.
file(RELATIVE_PATH _emf_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(emfilter PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON EXPORT_NAME module)
set_target_properties(plxut PROPERTIES EXPORT_NAME plxut)
target_include_directories(plxut INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(FILES include/emfilter/emfilter.h cmake/plxut.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/emfilter COMPONENT devel)

install(TARGETS emfilter_headers plxut emfilter
        EXPORT emfilterTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT devel
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT devel
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

if(TARGET emfilter_tool)
  set_target_properties(emfilter_tool PROPERTIES INSTALL_RPATH "$ORIGIN:$ORIGIN/${_emf_bin_to_lib}"
                        BUILD_WITH_INSTALL_RPATH ON EXPORT_NAME tool)
  set_target_properties(emfilter_text_part emfilter_draw_part emfilter_codec_part PROPERTIES INSTALL_RPATH "$ORIGIN"
                        BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS emfilter_tool EXPORT emfilterTargets
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  # The tool's parts, beside the module, where the tool looks for them.
  install(TARGETS emfilter_text_part emfilter_draw_part emfilter_codec_part LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
endif()

install(EXPORT emfilterTargets NAMESPACE emfilter:: DESTINATION ${EMFILTER_INSTALL_CMAKEDIR} COMPONENT devel)

# What a static link of libemfrender needs besides the archive (pkg-config --static and
# emfilter::render_static).
set(EMFRENDER_PC_REQUIRES "cairo cairo-ft cairo-pdf harfbuzz fontconfig freetype2 libpng libdeflate libjpeg polyclipping")

configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/emfilterConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/emfilterConfig.cmake
  INSTALL_DESTINATION ${EMFILTER_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/emfilterConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/emfilterConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/emfilterConfigVersion.cmake
        DESTINATION ${EMFILTER_INSTALL_CMAKEDIR} COMPONENT devel)

# pkg-config: paths relative to the prefix, so the installed tree can move.
file(RELATIVE_PATH _emf_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" _emf_pc_to_prefix "${_emf_pc_to_prefix}")
set(EMFILTER_PC_PREFIX "\${pcfiledir}/${_emf_pc_to_prefix}")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(EMFILTER_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/emfilter.pc.in ${CMAKE_CURRENT_BINARY_DIR}/emfilter.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/emfilter.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT devel)

# The renderer's C library: shared and static, its header, its pkg-config file, and the
# target emfilter::render of the CMake package.
if(TARGET emfrender_shared)
  install(TARGETS emfrender_shared EXPORT emfilterTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT devel)
  install(FILES render/include/emfrender.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT devel)
  get_target_property(_emf_render_archive emfrender_static EMF_ARCHIVE)
  install(FILES ${_emf_render_archive} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT devel)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/emfrender.pc.in ${CMAKE_CURRENT_BINARY_DIR}/emfrender.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/emfrender.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT devel)
endif()

# Installs into a scratch prefix and builds a C host against it both ways.
if(EMFILTER_TESTS AND NOT EMFILTER_SANITIZE)
  add_test(NAME install_consumer
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/install_check.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_BINARY_DIR}/install-check)
  set_tests_properties(install_consumer PROPERTIES TIMEOUT 300 RESOURCE_LOCK install_consumer)
endif()

include(${CMAKE_CURRENT_SOURCE_DIR}/cmake/checks.cmake)
