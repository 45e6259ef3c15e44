# The documentation test runs the tools a user meets: groff and man on the
# manual page, cmake --install into a temporary prefix, and the installed
# gcnav. man is optional (without it the man checks report themselves
# skipped); groff is needed by the build anyway.
if(TARGET docs_test)
  find_program(GCNAV_MAN_EXECUTABLE man)
  if(NOT GCNAV_MAN_EXECUTABLE)
    set(GCNAV_MAN_EXECUTABLE "")
  endif()
  target_compile_definitions(docs_test PRIVATE
    GCNAV_BUILD_DIR="${PROJECT_BINARY_DIR}"
    GCNAV_CMAKE="${CMAKE_COMMAND}"
    GCNAV_GROFF="${GROFF_EXECUTABLE}"
    GCNAV_MAN="${GCNAV_MAN_EXECUTABLE}"
    GCNAV_PROJECT_VERSION="${PROJECT_VERSION}")
endif()
