# A build prints nothing but CMake's and Ninja's own progress: a newcomer's
# first build with GCC or with clang shows no warning, and no note. Each is a
# whole build from nothing, the longest tests of all, so they carry the label
# clean-build: the test presets leave them out, and CI runs them on their own
# (`cmake --workflow --preset clean-build`).
find_program(GCNAV_CLANGXX clang++)
set(gcnav_compilers "${CMAKE_CXX_COMPILER_ID}=${CMAKE_CXX_COMPILER}")
if(GCNAV_CLANGXX AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND gcnav_compilers "Clang=${GCNAV_CLANGXX}")
endif()
foreach(entry IN LISTS gcnav_compilers)
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 0 id)
  list(GET entry 1 compiler)
  add_test(NAME CleanBuild.${id}
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                   -DBINARY_DIR=${CMAKE_CURRENT_BINARY_DIR}/clean-build-${id}
                   -DCOMPILER=${compiler} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/clean_build.cmake)
  set_tests_properties(CleanBuild.${id} PROPERTIES RUN_SERIAL ON LABELS clean-build)
endforeach()
