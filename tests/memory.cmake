# The memory test loads a malloc-counting library into gcnav with LD_PRELOAD.
# A sanitizer build replaces the allocator with its own and cannot take a
# second one in front of it, so there the test only reports itself skipped.
if(GCNAV_SANITIZE)
  target_compile_definitions(memory_test PRIVATE GCNAV_SANITIZED=1)
else()
  add_library(alloc_counter SHARED ${CMAKE_CURRENT_SOURCE_DIR}/alloc_counter.cpp)
  target_compile_definitions(memory_test PRIVATE
    GCNAV_ALLOC_COUNTER="$<TARGET_FILE:alloc_counter>")
  add_dependencies(memory_test alloc_counter)
endif()
