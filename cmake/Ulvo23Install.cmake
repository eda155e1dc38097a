# Installation.
#
# A wheel built by scikit-build-core installs into the wheel's data directory
# (wheel.install-dir = ${SKBUILD_DATA_DIR}, which pip unpacks into sys.prefix):
#   include/                         hand-written and generated headers
#   include/ulvo23_xtensor/xtensor-python/pyarray.hpp
#                                    the project's xt::pyarray, in a folder of its own that the
#                                    package puts on the include path of ulvo23_xtensor::objects
#   lib/libulvo23_data.a, lib/libulvo23_objects.a
#   lib/cmake/ulvo23_xtensor/        package config: find_package(ulvo23_xtensor CONFIG)
# and the extension module into the wheel's platlib (the top of site-packages).
# Outside a wheel build the same layout goes under CMAKE_INSTALL_PREFIX, with
# the module in ULVO23_PYTHON_INSTALL_DIR.

include(CMakePackageConfigHelpers)

set(ULVO23_INSTALL_INCLUDEDIR include)
set(ULVO23_INSTALL_LIBDIR lib)
set(ULVO23_INSTALL_CMAKEDIR "${ULVO23_INSTALL_LIBDIR}/cmake/ulvo23_xtensor")

if(SKBUILD)
  set(_ulvo23_module_destination "${SKBUILD_PLATLIB_DIR}")
else()
  set(ULVO23_PYTHON_INSTALL_DIR
    "${ULVO23_INSTALL_LIBDIR}/python${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}/site-packages"
    CACHE STRING "Where the extension module is installed, relative to CMAKE_INSTALL_PREFIX")
  set(_ulvo23_module_destination "${ULVO23_PYTHON_INSTALL_DIR}")
endif()

install(TARGETS ulvo23_xtensor LIBRARY DESTINATION "${_ulvo23_module_destination}")

# Two export sets, so that C code can use the data library without the
# object library's dependencies (find_package(... COMPONENTS data)).
install(TARGETS ulvo23_data
  EXPORT ulvo23_xtensorDataTargets
  ARCHIVE DESTINATION "${ULVO23_INSTALL_LIBDIR}"
  FILE_SET HEADERS DESTINATION "${ULVO23_INSTALL_INCLUDEDIR}")
install(TARGETS ulvo23_objects
  EXPORT ulvo23_xtensorObjectsTargets
  ARCHIVE DESTINATION "${ULVO23_INSTALL_LIBDIR}"
  FILE_SET HEADERS DESTINATION "${ULVO23_INSTALL_INCLUDEDIR}"
  FILE_SET array_headers DESTINATION "${ULVO23_INSTALL_INCLUDEDIR}/ulvo23_xtensor")
install(EXPORT ulvo23_xtensorDataTargets
  NAMESPACE ulvo23_xtensor::
  DESTINATION "${ULVO23_INSTALL_CMAKEDIR}")
install(EXPORT ulvo23_xtensorObjectsTargets
  NAMESPACE ulvo23_xtensor::
  DESTINATION "${ULVO23_INSTALL_CMAKEDIR}")

configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/ulvo23_xtensorConfig.cmake.in"
  "${CMAKE_CURRENT_BINARY_DIR}/ulvo23_xtensorConfig.cmake"
  INSTALL_DESTINATION "${ULVO23_INSTALL_CMAKEDIR}")
write_basic_package_version_file(
  "${CMAKE_CURRENT_BINARY_DIR}/ulvo23_xtensorConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES
  "${CMAKE_CURRENT_BINARY_DIR}/ulvo23_xtensorConfig.cmake"
  "${CMAKE_CURRENT_BINARY_DIR}/ulvo23_xtensorConfigVersion.cmake"
  DESTINATION "${ULVO23_INSTALL_CMAKEDIR}")
