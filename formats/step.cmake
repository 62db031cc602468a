# STEP files through OpenCASCADE's document framework (Linux build only).
find_package(OpenCASCADE CONFIG REQUIRED)

set(TARVENHOLM_OCCT_LIBS
    TKXDESTEP TKSTEP TKSTEPBase TKXSBase TKXCAF TKLCAF TKCAF TKCDF
    TKMesh TKTopAlgo TKGeomAlgo TKShHealing TKBRep TKG3d TKG2d TKGeomBase
    TKMath TKernel)

add_library(tarvenholm_step ${CMAKE_CURRENT_LIST_DIR}/step_reader.cpp)
target_include_directories(tarvenholm_step SYSTEM PUBLIC ${OpenCASCADE_INCLUDE_DIR})
target_link_libraries(tarvenholm_step PUBLIC tarvenholm_base PRIVATE ${TARVENHOLM_OCCT_LIBS})
# The console host's STEP module is a shared object built from these.
set_property(TARGET tarvenholm_step tarvenholm_base PROPERTY POSITION_INDEPENDENT_CODE ON)

tarvenholm_test(step_reader_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/step_reader_test.cpp
                LIBS tarvenholm_step TKPrim ${TARVENHOLM_OCCT_LIBS})
