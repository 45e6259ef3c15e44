# Renders the usage text of "gcnav --help" from the manual page, so that the
# two never drift apart, and writes it as a C++ header.
#
#   cmake -DGROFF=<groff> -DMANUAL=<docs/gcnav.1> -DOUTPUT=<usage_text.h>
#         -P docs/usage.cmake
#
# The usage text is the sections below, taken from the page source in this
# order and formatted by groff for a plain ASCII terminal of 78 columns,
# without hyphenation, bold or underlining, so that the output depends only
# on the page.
cmake_minimum_required(VERSION 3.25)

set(usage_sections SYNOPSIS DESCRIPTION OPTIONS [["INPUT FORMAT"]] [["EXIT STATUS"]])

foreach(variable GROFF MANUAL OUTPUT)
  if(NOT ${variable})
    message(FATAL_ERROR "usage.cmake: ${variable} is not set")
  endif()
endforeach()

file(READ "${MANUAL}" page)

# The prologue (comments and .TH) is everything before the first section.
string(FIND "${page}" "\n.SH " first_section)
if(first_section EQUAL -1)
  message(FATAL_ERROR "${MANUAL} has no sections")
endif()
math(EXPR prologue_length "${first_section} + 1")
string(SUBSTRING "${page}" 0 ${prologue_length} document)
# Plain text reads best with a ragged right margin.
string(APPEND document ".ad l\n")

# A section runs from its .SH line to the next .SH line or the end.
foreach(section IN LISTS usage_sections)
  string(FIND "${page}" "\n.SH ${section}\n" heading)
  if(heading EQUAL -1)
    message(FATAL_ERROR "${MANUAL} has no section .SH ${section}")
  endif()
  math(EXPR start "${heading} + 1")
  string(SUBSTRING "${page}" ${start} -1 rest)
  string(FIND "${rest}" "\n.SH " next)
  if(next EQUAL -1)
    string(APPEND document "${rest}")
  else()
    math(EXPR length "${next} + 1")
    string(SUBSTRING "${rest}" 0 ${length} body)
    string(APPEND document "${body}")
  endif()
endforeach()

set(roff "${OUTPUT}.roff")
file(WRITE "${roff}" "${document}")
execute_process(
  COMMAND "${GROFF}" -man -ww -Tascii -P-c -P-b -P-u -rcR=1 -rLL=78n -rHY=0 "${roff}"
  OUTPUT_VARIABLE text
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff could not render the usage text from ${MANUAL}:\n${errors}")
endif()

# Drop the running header (everything before the first heading) and the
# footer (the last line), keep one newline at the end.
list(GET usage_sections 0 first_heading)
string(FIND "${text}" "\n${first_heading}\n" body_start)
if(body_start EQUAL -1)
  message(FATAL_ERROR "groff output has no ${first_heading} heading")
endif()
math(EXPR body_start "${body_start} + 1")
string(SUBSTRING "${text}" ${body_start} -1 text)
string(REGEX REPLACE "\n+[^\n]*\n*$" "\n" text "${text}")

string(REGEX MATCH "[^\n -~]" foreign "${text}")
if(NOT foreign STREQUAL "")
  message(FATAL_ERROR "The usage text from ${MANUAL} is not plain ASCII")
endif()
string(FIND "${text}" ")usage\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "The usage text from ${MANUAL} holds the delimiter )usage\"")
endif()

file(WRITE "${OUTPUT}" "// Generated from docs/gcnav.1 by docs/usage.cmake: edit the manual page.
#pragma once

namespace gcnav {

inline constexpr char kUsageText[] = R\"usage(${text})usage\";

}  // namespace gcnav
")
