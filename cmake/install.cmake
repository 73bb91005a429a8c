# What `cmake --install` puts in place: the program, its manual page, the
# library headers, the engine's static library and a package
# configuration, so that another project can
#
#     find_package(rarovar REQUIRED)
#     target_link_libraries(app PRIVATE rarovar::engine)
#
# and #include "engine/rarovar.h".
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(RAROVAR_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/rarovar)
set(RAROVAR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/rarovar)

# The package is one library and one target: the engine's archive holds
# the objects of the engine, the interpolation and the runtime it needs, so
# a user links rarovar::engine alone and no library of the program's insides
# is exported. The build's own libraries stay separate.
add_library(engine_package STATIC
            $<TARGET_OBJECTS:rarovar_engine> $<TARGET_OBJECTS:rarovar_interp> $<TARGET_OBJECTS:rarovar_runtime>)
set_target_properties(engine_package PROPERTIES OUTPUT_NAME rarovar_engine EXPORT_NAME engine
                      LINKER_LANGUAGE CXX)
target_include_directories(engine_package INTERFACE $<INSTALL_INTERFACE:${RAROVAR_INCLUDE_DIR}>)

install(TARGETS rarovar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS engine_package EXPORT rarovarTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/engine/include/engine/rarovar.h ${CMAKE_SOURCE_DIR}/engine/include/engine/codes.h
  ${CMAKE_SOURCE_DIR}/engine/include/engine/limits.h DESTINATION ${RAROVAR_INCLUDE_DIR}/engine)
install(FILES ${CMAKE_SOURCE_DIR}/docs/rarovar.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(EXPORT rarovarTargets NAMESPACE rarovar:: DESTINATION ${RAROVAR_CMAKE_DIR})

file(WRITE ${CMAKE_BINARY_DIR}/rarovarConfig.cmake.in
     "@PACKAGE_INIT@\ninclude(\"\${CMAKE_CURRENT_LIST_DIR}/rarovarTargets.cmake\")\ncheck_required_components(rarovar)\n")
configure_package_config_file(${CMAKE_BINARY_DIR}/rarovarConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/rarovarConfig.cmake INSTALL_DESTINATION ${RAROVAR_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/rarovarConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/rarovarConfig.cmake ${CMAKE_BINARY_DIR}/rarovarConfigVersion.cmake
        DESTINATION ${RAROVAR_CMAKE_DIR})
