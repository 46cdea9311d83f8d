# What `cmake --install` puts in place for hosts: the library, its header and
# the export table as data (torvane_api.json) beside it, a pkg-config file and
# a CMake package (find_package(torvane) gives the imported target
# torvane::torvane).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TORVANE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/torvane)
install(FILES ${GEN_DIR}/torvane.h ${GEN_DIR}/torvane_api.json DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

if(WIN32)
  # The DLL, and as its import library the one that keeps the decorated
  # stdcall names C hosts refer to (the linker's own would name the
  # undecorated exports and fail to link).
  install(TARGETS torvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${HOST_IMPLIB} DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME libtorvane.dll.a)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/torvaneTargets-windows.cmake.in
                 ${CMAKE_BINARY_DIR}/package/torvaneTargets.cmake @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/package/torvaneTargets.cmake DESTINATION ${TORVANE_CMAKE_DIR})
else()
  set_target_properties(torvane PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  target_include_directories(torvane INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  install(TARGETS torvane EXPORT torvaneTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(EXPORT torvaneTargets NAMESPACE torvane:: DESTINATION ${TORVANE_CMAKE_DIR})
endif()

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/torvaneConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/torvaneConfig.cmake INSTALL_DESTINATION ${TORVANE_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/torvaneConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/torvaneConfig.cmake ${CMAKE_BINARY_DIR}/package/torvaneConfigVersion.cmake
        DESTINATION ${TORVANE_CMAKE_DIR})

# pkg-config: the prefix is found from where the file lies, so an installed
# tree may be moved.
file(RELATIVE_PATH TORVANE_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" TORVANE_PC_TO_PREFIX "${TORVANE_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/torvane.pc.in ${CMAKE_BINARY_DIR}/package/torvane.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/torvane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# A tiny host built against a fresh install, found once by pkg-config and
# once by find_package, and run.
if(TORVANE_TESTS AND NOT WIN32)
  set(TORVANE_HOST_FLAGS "")
  if(TORVANE_SANITIZE)
    set(TORVANE_HOST_FLAGS "-fsanitize=address,undefined")
  endif()
  add_test(NAME install_found_by_pkgconfig_and_cmake
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR}
            ${CMAKE_CURRENT_BINARY_DIR}/install_test ${CMAKE_C_COMPILER} "${TORVANE_HOST_FLAGS}")
  set_tests_properties(install_found_by_pkgconfig_and_cmake PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()

# The Windows release folder as scripts/release_windows.sh makes it from this
# build, checked by a host built from the folder alone and run under Wine.
if(TORVANE_TESTS AND WIN32)
  find_program(WINE wine)
  if(WINE)
    add_test(NAME release_folder
      COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/release_windows.sh --build-dir ${CMAKE_BINARY_DIR}
              --out ${CMAKE_BINARY_DIR}/release_test)
    set_tests_properties(release_folder PROPERTIES PASS_REGULAR_EXPRESSION
      "ok: torvane [0-9.]+ from the release folder.*ok: the folder's replay.exe replays the host's session")
    # The install, found by pkg-config and by find_package from cross-built hosts.
    add_test(NAME install_found_by_pkgconfig_and_cmake
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR}
              ${CMAKE_CURRENT_BINARY_DIR}/install_test ${CMAKE_C_COMPILER} "-static-libgcc" ${CMAKE_TOOLCHAIN_FILE} ${WINE})
    set_tests_properties(install_found_by_pkgconfig_and_cmake PROPERTIES
      ENVIRONMENT "WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
  endif()
endif()
