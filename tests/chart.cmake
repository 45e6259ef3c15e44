# The chart test runs gcnav-chart from the build tree, GMT's mapproject as
# the oracle of where a position lies on the chart, GeodSolve for points of
# the great circle, and Python to read the pixels of the PNG. Without GMT the
# drawing tests report themselves skipped.
if(TARGET chart_test)
  find_program(GCNAV_GMT_EXECUTABLE gmt)
  if(NOT GCNAV_GMT_EXECUTABLE)
    set(GCNAV_GMT_EXECUTABLE "")
  endif()
  target_compile_definitions(chart_test PRIVATE
    GCNAV_CHART="${PROJECT_BINARY_DIR}/gcnav-chart"
    GCNAV_GMT="${GCNAV_GMT_EXECUTABLE}")
endif()
