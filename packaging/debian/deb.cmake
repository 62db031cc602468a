# The Debian packages, made with CPack from one build, one a component: the
# console host (component "tarvenholm"), its STEP module with OpenCASCADE
# behind it, tarvenholm-step (component "step"), which the console host
# recommends, and, where the build has the Python module, python3-tarvenholm
# (component "python"). CPack installs only these components, so install
# rules of other folders stay out of the packages.

set(TARVENHOLM_DEB ${CMAKE_BINARY_DIR}/tarvenholm_${PROJECT_VERSION}_amd64.deb)
set(TARVENHOLM_STEP_DEB
    ${CMAKE_BINARY_DIR}/tarvenholm-step_${PROJECT_VERSION}_amd64.deb)
set(TARVENHOLM_PYTHON_DEB
    ${CMAKE_BINARY_DIR}/python3-tarvenholm_${PROJECT_VERSION}_amd64.deb)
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

# The man page, from the help texts of the program just built, the
# changelog (changelog.gz, as the package is a native one) and the README,
# the reference of the exit codes, JSON keys and mesh rules, all compressed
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
set(readme ${CMAKE_CURRENT_BINARY_DIR}/README.md.gz)
add_custom_command(
  OUTPUT ${readme}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/README.md > ${readme}
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
add_custom_target(tarvenholm_docs ALL
  DEPENDS ${man}.gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz ${readme})

# Drops the compiler's version notes (.comment) from the installed TARGET,
# which lies in DESTINATION, as Debian's own strip step does; CPack's strip
# keeps them.
function(tarvenholm_drop_comment target destination component)
  install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\"
    COMMAND_ERROR_IS_FATAL ANY)" COMPONENT ${component})
endfunction()

set(component COMPONENT tarvenholm)
install(TARGETS tarvenholm RUNTIME DESTINATION bin ${component})
tarvenholm_drop_comment(tarvenholm bin tarvenholm)
install(FILES ${man}.gz DESTINATION share/man/man1 ${component})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/bash-completion/tarvenholm
        DESTINATION share/bash-completion/completions ${component})
install(FILES ${deb_dir}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
              ${readme}
        DESTINATION share/doc/tarvenholm ${component})
install(FILES ${deb_dir}/tarvenholm.lintian-overrides
        DESTINATION share/lintian/overrides RENAME tarvenholm ${component})
install(DIRECTORY ${TARVENHOLM_EXAMPLES}/
        DESTINATION share/doc/tarvenholm/examples ${component})
install(FILES ${TARVENHOLM_SCHEMA} ${TARVENHOLM_OUTPUT_SCHEMAS}
              ${CMAKE_SOURCE_DIR}/docs/loading.schema.json
        DESTINATION share/tarvenholm ${component})

# The STEP module, a private library the program loads from
# <program dir>/../${TARVENHOLM_STEP_MODULE_DIR}, in a package of its own.
set(step_package OFF)
if(TARGET tarvenholm_step_module)
  set(step_package ON)
  set(step_component COMPONENT step)
  install(TARGETS tarvenholm_step_module
          LIBRARY DESTINATION ${TARVENHOLM_STEP_MODULE_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
          ${step_component})
  tarvenholm_drop_comment(tarvenholm_step_module ${TARVENHOLM_STEP_MODULE_DIR}
                          step)
  install(FILES ${deb_dir}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION share/doc/tarvenholm-step ${step_component})
endif()

# The Python package under Debian's path for Python 3 modules, with the
# copyright and changelog every Debian package carries.
set(python_package OFF)
if(TARGET tarvenholm_python)
  set(python_package ON)
  set(python_component COMPONENT python)
  install(TARGETS tarvenholm_python
          LIBRARY DESTINATION lib/python3/dist-packages/tarvenholm
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
          ${python_component})
  tarvenholm_drop_comment(tarvenholm_python lib/python3/dist-packages/tarvenholm
                          python)
  foreach(file ${TARVENHOLM_PYTHON_SOURCES})
    install(FILES ${CMAKE_SOURCE_DIR}/python/${file}
            DESTINATION lib/python3/dist-packages/tarvenholm
            ${python_component})
  endforeach()
  install(FILES ${deb_dir}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION share/doc/python3-tarvenholm ${python_component})
  install(FILES ${deb_dir}/python3-tarvenholm.lintian-overrides
          DESTINATION share/lintian/overrides RENAME python3-tarvenholm
          ${python_component})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvenholm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_CONTACT "Tarvenholm maintainers <tarvenholm@quorvel.invalid>")
# Each package's description starts with its own summary line: CPack would
# put one summary before every package's.
set(CPACK_DEBIAN_TARVENHOLM_DESCRIPTION
    "mass properties, flotation and stability of CAD assemblies
tarvenholm, the console host of the Tarvenholm CAD add-in, reads an assembly
(a JSON assembly file whose parts are given by their figures or as STL
meshes, an STL file, or a STEP file with the package tarvenholm-step) and
runs one of its commands on it:
 * measure: mass, volume, displacement in sea water, centre of mass,
   centre of volume and inertia;
 * float: where the assembly floats freely in sea water, its sinkage, heel
   and trim, with the centre of buoyancy and the stability there;
 * hydrostatics: the hydrostatic table and curves of form over a range of
   drafts;
 * stability: the GZ curve over a range of heels, the figures read from it
   and the stability criteria.
Each prints as text, JSON or CSV; measure and float also draw the assembly
and its centres as an SVG picture.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Tarvenholm;ALL;/")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tarvenholm)
set(CPACK_DEBIAN_TARVENHOLM_PACKAGE_NAME tarvenholm)
set(CPACK_DEBIAN_TARVENHOLM_FILE_NAME tarvenholm_${PROJECT_VERSION}_amd64.deb)
set(CPACK_DEBIAN_TARVENHOLM_PACKAGE_RECOMMENDS
    "tarvenholm-step (= ${PROJECT_VERSION})")
if(step_package)
  list(APPEND CPACK_COMPONENTS_ALL step)
  set(CPACK_DEBIAN_STEP_PACKAGE_NAME tarvenholm-step)
  set(CPACK_DEBIAN_STEP_FILE_NAME
      tarvenholm-step_${PROJECT_VERSION}_amd64.deb)
  set(CPACK_DEBIAN_STEP_PACKAGE_DEPENDS "tarvenholm (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_STEP_DESCRIPTION
      "STEP files for tarvenholm, through OpenCASCADE
The module through which the tarvenholm console and its Python module read
the parts, placements and solids of STEP assemblies. It links the
data-exchange libraries of OpenCASCADE, which bring its visualisation
libraries, Tcl/Tk and OpenGL with them, so it comes apart from tarvenholm,
which reads JSON and STL files without it.")
endif()
if(python_package)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-tarvenholm)
  set(CPACK_DEBIAN_PYTHON_FILE_NAME
      python3-tarvenholm_${PROJECT_VERSION}_amd64.deb)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # Built for Debian 12's Python and numpy; STEP files are read through the
  # STEP module of tarvenholm-step, as for the console.
  string(CONCAT CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
         "tarvenholm (= ${PROJECT_VERSION}), "
         "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), "
         "python3 (<< ${Python3_VERSION_MAJOR}.${TARVENHOLM_PYTHON_NEXT_MINOR}), "
         "python3-numpy")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS
      "tarvenholm-step (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
      "mass properties and hydrostatics of CAD assemblies, for Python
The Python 3 module tarvenholm runs the study of the tarvenholm console from
Python: it loads assembly files, STL files, STEP files (with the package
tarvenholm-step) or meshes given as numpy arrays, and measures, floats,
tabulates and heels them, each result with the same keys as the console's
JSON.")
endif()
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
if(python_package)
  add_dependencies(tarvenholm_deb tarvenholm_python)
endif()
if(TARGET tarvenholm_step_module)
  add_dependencies(tarvenholm_deb tarvenholm_step_module)
endif()

# The tests build the package themselves, so they need nothing made before.
add_test(NAME deb_build
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target tarvenholm_deb)
set_tests_properties(deb_build PROPERTIES FIXTURES_SETUP deb RESOURCE_LOCK build_tree)
set(deb_args --package ${TARVENHOLM_DEB} --examples ${TARVENHOLM_EXAMPLES})
set(deb_tests deb_install deb_lintian deb_help_coverage)
if(step_package)
  list(APPEND deb_args --step-package ${TARVENHOLM_STEP_DEB})
  list(APPEND deb_tests deb_step)
endif()
if(python_package)
  list(APPEND deb_args --python-package ${TARVENHOLM_PYTHON_DEB}
                       --python ${Python3_EXECUTABLE})
  list(APPEND deb_tests deb_python)
endif()
foreach(test ${deb_tests})
  add_test(NAME ${test}
           COMMAND python3 ${tests_dir}/deb_test.py ${test} ${deb_args})
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED deb)
endforeach()
