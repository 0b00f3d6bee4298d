# Lays out a fresh install folder with `cmake --install` (ctest's packaging.stage_install):
#   cmake -DBUILD_DIR=<build> -DSTAGE_DIR=<folder> -P stage_install.cmake
file(REMOVE_RECURSE "${STAGE_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result})")
endif()
