# The Debian package of the console host, made with CPack. Everything it
# holds is installed in the component "tarvenholm", and CPack installs only
# that component, so install rules of other folders stay out of the package.

set(TARVENHOLM_DEB ${CMAKE_BINARY_DIR}/tarvenholm_${PROJECT_VERSION}_amd64.deb)
set(deb_dir ${CMAKE_CURRENT_LIST_DIR})
set(tests_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)

# The loader's verdicts on files, for the schema test.
add_executable(assembly_check ${tests_dir}/assembly_check.cpp)
target_link_libraries(assembly_check PRIVATE tarvenholm_formats)

set(save_args)
if(TARGET tarvenholm)
  set(save_args --cli $<TARGET_FILE:tarvenholm>)
endif()
add_test(NAME assembly_schema
         COMMAND python3 ${tests_dir}/schema_test.py
                 --schema ${TARVENHOLM_SCHEMA}
                 --check $<TARGET_FILE:assembly_check>
                 --examples ${TARVENHOLM_EXAMPLES} ${save_args})

# A sanitizer build makes no package.
if(NOT TARGET tarvenholm OR TARVENHOLM_SANITIZE)
  return()
endif()

# The man page, from the help texts of the program just built, and the
# changelog (changelog.gz, as the package is a native one), both compressed
# the way Debian wants them (-9, no timestamp).
set(man ${CMAKE_CURRENT_BINARY_DIR}/tarvenholm.1)
add_custom_command(
  OUTPUT ${man}.gz
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/man/make_manpage.py
          $<TARGET_FILE:tarvenholm> ${PROJECT_VERSION} ${man}
  COMMAND gzip -9nf ${man}
  DEPENDS tarvenholm ${CMAKE_CURRENT_SOURCE_DIR}/man/make_manpage.py
  COMMENT "Writing the man page tarvenholm(1)")
configure_file(${deb_dir}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nc ${CMAKE_CURRENT_BINARY_DIR}/changelog
          > ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog)
add_custom_target(tarvenholm_docs ALL
  DEPENDS ${man}.gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)

set(component COMPONENT tarvenholm)
install(TARGETS tarvenholm RUNTIME DESTINATION bin ${component})
# The STEP module, a private library the program loads from
# <program dir>/../lib/tarvenholm/.
if(TARGET tarvenholm_step_module)
  install(TARGETS tarvenholm_step_module LIBRARY DESTINATION lib/tarvenholm
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ ${component})
endif()
install(FILES ${man}.gz DESTINATION share/man/man1 ${component})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/bash-completion/tarvenholm
        DESTINATION share/bash-completion/completions ${component})
install(FILES ${deb_dir}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION share/doc/tarvenholm ${component})
install(DIRECTORY ${TARVENHOLM_EXAMPLES}/
        DESTINATION share/doc/tarvenholm/examples ${component})
install(FILES ${TARVENHOLM_SCHEMA} ${TARVENHOLM_OUTPUT_SCHEMAS}
        DESTINATION share/tarvenholm ${component})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvenholm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_CONTACT "Tarvenholm maintainers <tarvenholm@quorvel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mass properties with centre of volume of CAD assemblies")
# CPack puts the summary on the first line itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tarvenholm totals the mass and volume of the parts of an assembly,
derives the displacement in sea water and computes the centre of mass and
the centre of volume. It reads assemblies described in JSON files, with parts
given by their figures or as STL meshes, and prints the report of the
Tarvenholm CAD add-in as text, JSON or CSV.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Tarvenholm;tarvenholm;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME tarvenholm_${PROJECT_VERSION}_amd64.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)

# Builds the package without building the whole tree: only the program and
# the documents it holds.
add_custom_target(tarvenholm_deb
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing ${TARVENHOLM_DEB}")
add_dependencies(tarvenholm_deb tarvenholm tarvenholm_docs)
if(TARGET tarvenholm_step_module)
  add_dependencies(tarvenholm_deb tarvenholm_step_module)
endif()

# The tests build the package themselves, so they need nothing made before.
add_test(NAME deb_build
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target tarvenholm_deb)
set_tests_properties(deb_build PROPERTIES FIXTURES_SETUP deb RESOURCE_LOCK build_tree)
foreach(test deb_install deb_lintian deb_help_coverage)
  add_test(NAME ${test}
           COMMAND python3 ${tests_dir}/deb_test.py ${test} ${TARVENHOLM_DEB}
                   ${TARVENHOLM_EXAMPLES})
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED deb)
endforeach()
