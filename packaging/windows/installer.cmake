# The setup program of the add-in, made with NSIS from the DLL just built
# (make-setup.sh: stripped, then signed when a certificate is given).

if(NOT TARGET tarvenholm_dll)
  return()
endif()
find_program(MAKENSIS makensis)
if(NOT MAKENSIS)
  message(WARNING "makensis not found (Debian package nsis): no setup program")
  return()
endif()

# The class identifier is the one of the coclass in the module's IDL.
file(READ ${CMAKE_SOURCE_DIR}/addin/com/tarvenholm.idl idl)
string(REGEX MATCH "uuid\\(([0-9A-Fa-f-]+)\\)[^]]*\\][ \t\r\n]*coclass" found "${idl}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "no coclass uuid in addin/com/tarvenholm.idl")
endif()
string(TOUPPER "{${CMAKE_MATCH_1}}" TARVENHOLM_CLSID)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/addin/com/tarvenholm.idl)

set(make_setup ${CMAKE_CURRENT_LIST_DIR}/make-setup.sh)
set(sign ${CMAKE_CURRENT_LIST_DIR}/sign.sh)
set(nsi ${CMAKE_CURRENT_LIST_DIR}/tarvenholm.nsi)

# What signing uses (certificate or none), rewritten only when it changes,
# so that the setup programs are made again when it does.
set(signing_state ${CMAKE_BINARY_DIR}/signing-state.txt)
add_custom_target(tarvenholm_signing_state
  COMMAND ${sign} --state ${signing_state}
  BYPRODUCTS ${signing_state}
  VERBATIM)

# tarvenholm_setup(TARGET DLL_TARGET VERSION OUTFILE STAGE) makes OUTFILE
# from DLL_TARGET's module; STAGE receives the module as shipped and its
# debug information.
function(tarvenholm_setup target dll version outfile stage)
  add_custom_command(
    OUTPUT ${outfile} ${stage}/Tarvenholm.dll ${stage}/Tarvenholm.dll.debug
    COMMAND ${make_setup} $<TARGET_FILE:${dll}> ${version} ${TARVENHOLM_CLSID}
            ${outfile} ${stage}
    DEPENDS ${dll} ${nsi} ${make_setup} ${sign} ${signing_state}
            ${CMAKE_SOURCE_DIR}/addin/com/tarvenholm.idl
    COMMENT "Making ${outfile}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${outfile})
  add_dependencies(${target} tarvenholm_signing_state)
endfunction()

set(TARVENHOLM_SETUP ${CMAKE_BINARY_DIR}/Tarvenholm-${PROJECT_VERSION}-setup.exe)
set(TARVENHOLM_SETUP_STAGE ${CMAKE_BINARY_DIR}/setup)
tarvenholm_setup(tarvenholm_installer tarvenholm_dll ${PROJECT_VERSION}
                 ${TARVENHOLM_SETUP} ${TARVENHOLM_SETUP_STAGE})

set(tests_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)
set(tests_build ${CMAKE_BINARY_DIR}/installer-tests)

# The module as an older version would ship it, for testing upgrades: the
# same code with the version resource (and base/version.h) of a lower
# version, one major version down, or one minor or patch version when the
# major one is 0.
if(PROJECT_VERSION_MAJOR GREATER 0)
  math(EXPR major "${PROJECT_VERSION_MAJOR} - 1")
  set(previous_version "${major}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
elseif(PROJECT_VERSION_MINOR GREATER 0)
  math(EXPR minor "${PROJECT_VERSION_MINOR} - 1")
  set(previous_version "0.${minor}.${PROJECT_VERSION_PATCH}")
elseif(PROJECT_VERSION_PATCH GREATER 0)
  math(EXPR patch "${PROJECT_VERSION_PATCH} - 1")
  set(previous_version "0.0.${patch}")
endif()
if(previous_version)
  set(previous_dir ${tests_build}/previous)
  function(tarvenholm_previous_module version)
    string(REPLACE "." ";" parts ${version})
    list(GET parts 0 PROJECT_VERSION_MAJOR)
    list(GET parts 1 PROJECT_VERSION_MINOR)
    list(GET parts 2 PROJECT_VERSION_PATCH)
    set(PROJECT_VERSION ${version})
    configure_file(${CMAKE_SOURCE_DIR}/base/version.h.in
                   ${previous_dir}/generated/base/version.h @ONLY)
    set(TARVENHOLM_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
    if(PROJECT_VERSION_MINOR LESS 10)
      set(TARVENHOLM_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.0${PROJECT_VERSION_MINOR}")
    endif()
    set(TARVENHOLM_TLB ${CMAKE_BINARY_DIR}/addin/com/tarvenholm.tlb)
    configure_file(${CMAKE_SOURCE_DIR}/addin/com/tarvenholm.rc.in
                   ${previous_dir}/tarvenholm.rc @ONLY)
  endfunction()
  tarvenholm_previous_module(${previous_version})
  add_library(tarvenholm_dll_previous SHARED EXCLUDE_FROM_ALL
    ${CMAKE_SOURCE_DIR}/addin/com/exports.cpp
    ${CMAKE_SOURCE_DIR}/addin/com/tarvenholm.def
    ${previous_dir}/tarvenholm.rc)
  target_include_directories(tarvenholm_dll_previous BEFORE PRIVATE
                             ${previous_dir}/generated)
  set_target_properties(tarvenholm_dll_previous PROPERTIES
    OUTPUT_NAME Tarvenholm PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${previous_dir} ARCHIVE_OUTPUT_DIRECTORY ${previous_dir})
  target_link_libraries(tarvenholm_dll_previous PRIVATE tarvenholm_addin_com)
  # The type library the version resource embeds is made with the module.
  add_dependencies(tarvenholm_dll_previous tarvenholm_dll)
  set(previous_setup ${tests_build}/Tarvenholm-${previous_version}-setup.exe)
  tarvenholm_setup(tarvenholm_installer_previous tarvenholm_dll_previous
                   ${previous_version} ${previous_setup} ${previous_dir}/setup)
endif()

# A module whose registration fails, in a setup program of this version.
add_library(failing_module SHARED EXCLUDE_FROM_ALL ${tests_dir}/failing_module.cpp)
set_target_properties(failing_module PROPERTIES
  OUTPUT_NAME Tarvenholm PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${tests_build}/failing
  ARCHIVE_OUTPUT_DIRECTORY ${tests_build}/failing)
set(failing_setup ${tests_build}/Tarvenholm-${PROJECT_VERSION}-failing-setup.exe)
tarvenholm_setup(tarvenholm_installer_failing failing_module ${PROJECT_VERSION}
                 ${failing_setup} ${tests_build}/failing/setup)

# Creates the add-in by its class identifier, as the host does, and names
# the module that COM loaded.
add_executable(com_probe ${tests_dir}/com_probe.cpp)
target_link_libraries(com_probe PRIVATE ole32 oleaut32 uuid)
# Keeps the module loaded while a setup program runs, as the host does.
add_executable(dll_holder ${tests_dir}/dll_holder.cpp)
target_link_options(dll_holder PRIVATE -municode)
# Presses a button in a window of the setup program, as the user would.
add_executable(press_button ${tests_dir}/press_button.cpp)
target_link_options(press_button PRIVATE -municode)

add_test(NAME installer_build
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}
                 --target tarvenholm_installer tarvenholm_installer_previous
                          tarvenholm_installer_failing com_probe dll_holder
                          press_button)
set_tests_properties(installer_build PROPERTIES
  FIXTURES_SETUP installer RESOURCE_LOCK build_tree)

# The module as shipped: stripped, its debug information beside it for gdb.
add_test(NAME installer_module_stripped
         COMMAND ${tests_dir}/stripped_test.sh $<TARGET_FILE:tarvenholm_dll>
                 ${TARVENHOLM_SETUP_STAGE})
set_tests_properties(installer_module_stripped PROPERTIES FIXTURES_REQUIRED installer)

# The installer tests change the machine's registry, so each gets a prefix of
# its own: in the shared one, the module's own registration tests would
# change the very keys these compare. Each also runs on an X display of its
# own (scripts/own-display.sh): Wine keeps every prefix's clipboard in line
# with its display's, so on the test run's display a prefix made or ended
# here could empty the clipboard under the clipboard tests.
# installer_test(NAME SCRIPT ARGS...)
function(installer_test name script)
  set(prefix ${CMAKE_BINARY_DIR}/wineprefix-${name})
  set(own_display ${CMAKE_SOURCE_DIR}/scripts/own-display.sh)
  add_test(NAME ${name}_prefix
           COMMAND ${own_display} ${CMAKE_SOURCE_DIR}/scripts/wine-prefix.sh ${prefix})
  set_tests_properties(${name}_prefix PROPERTIES FIXTURES_SETUP ${name}_prefix)
  add_test(NAME ${name} COMMAND ${own_display} ${tests_dir}/${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED "installer;${name}_prefix"
    ENVIRONMENT "TARVENHOLM_WINEPREFIX=${prefix}")
endfunction()

set(probe $<TARGET_FILE:com_probe>)
set(holder $<TARGET_FILE:dll_holder>)
installer_test(installer_round_trip installer_test.sh
  ${TARVENHOLM_SETUP} ${probe} ${TARVENHOLM_CLSID} ${PROJECT_VERSION}
  ${TARVENHOLM_SETUP_STAGE}/Tarvenholm.dll)
if(previous_version)
  set(previous_module ${previous_dir}/setup/Tarvenholm.dll)
  installer_test(installer_upgrade installer_upgrade_test.sh
    ${TARVENHOLM_SETUP} ${TARVENHOLM_SETUP_STAGE}/Tarvenholm.dll ${PROJECT_VERSION}
    ${previous_setup} ${previous_module} ${previous_version}
    ${probe} ${holder} $<TARGET_FILE:press_button> ${TARVENHOLM_CLSID})
  installer_test(installer_rollback installer_rollback_test.sh
    ${failing_setup} ${previous_setup} ${previous_module} ${previous_version}
    ${probe} ${TARVENHOLM_CLSID})
endif()
installer_test(installer_signing installer_signing_test.sh
  $<TARGET_FILE:tarvenholm_dll> ${TARVENHOLM_CLSID} ${PROJECT_VERSION})

# Prefixes share a clipboard only on one display, and every test above with
# a prefix of its own is on a display of its own.
add_executable(clipboard_text ${tests_dir}/clipboard_text.cpp)
target_link_options(clipboard_text PRIVATE -municode)
add_test(NAME wine_display
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/own-display.sh
                 ${tests_dir}/wine_display_test.sh ${CMAKE_BINARY_DIR}
                 $<TARGET_FILE:clipboard_text> ${TARVENHOLM_WINEPREFIX})
