# Builds gcnav afresh as the README's first command does (Ninja, Release) with
# one compiler, and fails on any output that is neither CMake's own nor
# Ninja's progress: a warning, a note or any other word of the compiler.
#
#   cmake -DSOURCE_DIR=<repo> -DBINARY_DIR=<scratch> -DCOMPILER=<c++>
#         -P tests/cmake/clean_build.cmake
cmake_minimum_required(VERSION 3.25)

foreach(variable SOURCE_DIR BINARY_DIR COMPILER)
  if(NOT ${variable})
    message(FATAL_ERROR "clean_build.cmake: ${variable} is not set")
  endif()
endforeach()

# A fresh directory each time: an up-to-date build compiles nothing and so
# could show no warning.
file(REMOVE_RECURSE "${BINARY_DIR}")

function(run_step name expected_line)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE out
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name} failed (${status}):\n${out}")
  endif()
  string(REPLACE ";" "\\;" out "${out}")
  string(REPLACE "\n" ";" lines "${out}")
  set(foreign "")
  foreach(line IN LISTS lines)
    if(NOT line STREQUAL "" AND NOT line MATCHES "${expected_line}")
      string(APPEND foreign "${line}\n")
    endif()
  endforeach()
  if(NOT foreign STREQUAL "")
    message(FATAL_ERROR "${name} with ${COMPILER} printed more than its own "
                        "progress:\n${foreign}")
  endif()
endfunction()

run_step(configure "^-- " "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BINARY_DIR}" -G Ninja
         -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_COMPILER=${COMPILER}")
run_step(build "^\\[[0-9]+/[0-9]+\\] " "${CMAKE_COMMAND}" --build "${BINARY_DIR}")
file(REMOVE_RECURSE "${BINARY_DIR}")
