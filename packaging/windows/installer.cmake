# The setup program of the add-in, made with NSIS from the DLL just built.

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

set(nsi ${CMAKE_CURRENT_LIST_DIR}/tarvenholm.nsi)
set(TARVENHOLM_SETUP ${CMAKE_BINARY_DIR}/Tarvenholm-${PROJECT_VERSION}-setup.exe)
add_custom_command(
  OUTPUT ${TARVENHOLM_SETUP}
  COMMAND ${MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION}
          -DDLL=$<TARGET_FILE:tarvenholm_dll> -DCLSID=${TARVENHOLM_CLSID}
          -DOUTFILE=${TARVENHOLM_SETUP} ${nsi}
  DEPENDS tarvenholm_dll ${nsi}
  COMMENT "Making ${TARVENHOLM_SETUP}")
add_custom_target(tarvenholm_installer DEPENDS ${TARVENHOLM_SETUP})

set(tests_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)
# Creates the add-in by its class identifier, as the host does, and names
# the module that COM loaded.
add_executable(com_probe ${tests_dir}/com_probe.cpp)
target_link_libraries(com_probe PRIVATE ole32 oleaut32 uuid)

# The installer tests change the machine's registry, so they get a prefix of
# their own: in the shared one, the module's own registration tests would
# change the very keys these compare.
set(installer_prefix ${CMAKE_BINARY_DIR}/wineprefix-installer)
add_test(NAME installer_prefix
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix.sh ${installer_prefix})
add_test(NAME installer_build
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}
                 --target tarvenholm_installer com_probe)
set_tests_properties(installer_prefix PROPERTIES FIXTURES_SETUP installer_prefix)
set_tests_properties(installer_build PROPERTIES
  FIXTURES_SETUP installer RESOURCE_LOCK build_tree)
add_test(NAME installer_round_trip
         COMMAND ${tests_dir}/installer_test.sh ${TARVENHOLM_SETUP}
                 $<TARGET_FILE:com_probe> ${TARVENHOLM_CLSID} ${PROJECT_VERSION})
set_tests_properties(installer_round_trip PROPERTIES
  FIXTURES_REQUIRED "installer;installer_prefix"
  ENVIRONMENT "TARVENHOLM_WINEPREFIX=${installer_prefix}")
