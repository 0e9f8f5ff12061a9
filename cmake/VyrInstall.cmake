# VyrInstall.cmake -- what "cmake --install" puts into a prefix, so a game can be built on the
# engine without its sources: the headers under their repository paths
# (<prefix>/include/vyrcore/world/world.h), libvyrcore and libvyrraster, the plug-ins beside
# them (the kernel looks for plug-ins in the folder of libvyrcore), the tools, a CMake package
# (find_package(Vyr) with the imported targets Vyr::vyrcore, Vyr::vyrraster and the tools as
# Vyr::vyrrun, Vyr::vyrwad, Vyr::vyrasset, Vyr::vyrlint) and the pkg-config file vyr.pc.
# Builds on GNUInstallDirs and CMakePackageConfigHelpers; included at the end of the top level.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VYR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vyr)

# Installed programs find the libraries relative to themselves, wherever the prefix is moved.
file(RELATIVE_PATH vyr_bin_to_lib /p/${CMAKE_INSTALL_BINDIR} /p/${CMAKE_INSTALL_LIBDIR})
set(vyr_exported vyrcore)
if(TARGET vyrraster)
  list(APPEND vyr_exported vyrraster)
endif()
foreach(lib ${vyr_exported})
  target_include_directories(${lib} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()
set(vyr_tools)
foreach(tool vyrrun vyrwad vyrasset vyrlint)
  if(TARGET ${tool})
    set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/${vyr_bin_to_lib}")
    list(APPEND vyr_tools ${tool})
  endif()
endforeach()

install(TARGETS ${vyr_exported} ${vyr_tools} EXPORT VyrTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(plugin vyrwindisp vyrdxaudio vyrplaysound vyrinspect)
  if(TARGET ${plugin})
    install(TARGETS ${plugin} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endforeach()
foreach(dir vyrcore vyrraster)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${dir}
    FILES_MATCHING PATTERN "*.h")
endforeach()

install(EXPORT VyrTargets NAMESPACE Vyr:: DESTINATION ${VYR_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/VyrConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/VyrConfig.cmake
  INSTALL_DESTINATION ${VYR_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/VyrConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/VyrConfig.cmake ${CMAKE_BINARY_DIR}/cmake/VyrConfigVersion.cmake
  DESTINATION ${VYR_CMAKE_DIR})

# pkg-config: the prefix is found from the file's own place, so a moved prefix still works.
file(RELATIVE_PATH vyr_pc_to_prefix /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
string(REGEX REPLACE "/$" "" vyr_pc_to_prefix "${vyr_pc_to_prefix}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/vyr.pc.in ${CMAKE_BINARY_DIR}/cmake/vyr.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/cmake/vyr.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
