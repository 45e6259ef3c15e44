# Renders the quick reference of "gcnav --help" from the manual page, so that
# the two never drift apart, and writes it as a C++ header together with the
# text of "gcnav --version".
#
#   cmake -DGROFF=<groff> -DMANUAL=<docs/gcnav.1> -DOUTPUT=<usage_text.h>
#         -DVERSION=<x.y.z> -DLICENCE=<name> -P docs/usage.cmake
#
# The quick reference is taken from the page source: the SYNOPSIS whole; of
# OPTIONS each item's tags with the first sentence of its description, one
# line each; and the command lines ("$ gcnav ...") of EXAMPLES. A last
# sentence sends the reader to the manual page for the rest. groff formats it
# for a plain ASCII terminal of 78 columns, without hyphenation, bold or
# underlining, so that the output depends only on the page.
cmake_minimum_required(VERSION 3.25)

# Where an option's description starts, in ens from the left margin.
set(description_column 25)

foreach(variable GROFF MANUAL OUTPUT VERSION LICENCE)
  if(NOT ${variable})
    message(FATAL_ERROR "usage.cmake: ${variable} is not set")
  endif()
endforeach()

file(READ "${MANUAL}" page)
# CMake lists split at semicolons and brackets hide them: both stand in for
# themselves only after the lines have been taken apart.
string(REPLACE ";" "@semicolon@" page "${page}")
string(REPLACE "[" "@open@" page "${page}")
string(REPLACE "]" "@close@" page "${page}")

# The prologue (comments and .TH) is everything before the first section.
string(FIND "${page}" "\n.SH " first_section)
if(first_section EQUAL -1)
  message(FATAL_ERROR "${MANUAL} has no sections")
endif()
math(EXPR prologue_length "${first_section} + 1")
string(SUBSTRING "${page}" 0 ${prologue_length} document)
# Plain text reads best with a ragged right margin, close to the left edge.
string(APPEND document ".ad l\n")

# The lines of a section, from after its .SH line to the next .SH line.
function(section_lines name result)
  string(FIND "${page}" "\n.SH ${name}\n" heading)
  if(heading EQUAL -1)
    message(FATAL_ERROR "${MANUAL} has no section .SH ${name}")
  endif()
  string(LENGTH "\n.SH ${name}\n" heading_length)
  math(EXPR start "${heading} + ${heading_length}")
  string(SUBSTRING "${page}" ${start} -1 rest)
  string(FIND "${rest}" "\n.SH " next)
  if(NOT next EQUAL -1)
    string(SUBSTRING "${rest}" 0 ${next} rest)
  endif()
  string(REPLACE "\n" ";" lines "${rest}")
  set(${result} "${lines}" PARENT_SCOPE)
endfunction()

section_lines(SYNOPSIS synopsis)
string(APPEND document ".SH SYNOPSIS\n")
foreach(line IN LISTS synopsis)
  string(APPEND document "${line}\n")
endforeach()

# An item of OPTIONS is .TP, its tag line, a .TQ and a tag line for each
# option sharing it, and its description: the first sentence ends on the
# first line that ends in a full stop.
section_lines(OPTIONS options)
string(APPEND document ".SH OPTIONS\n.PD 0\n")
set(state intro)
set(items 0)
foreach(line IN LISTS options)
  if(line STREQUAL ".TP" OR line STREQUAL ".TQ")
    if(line STREQUAL ".TP")
      string(APPEND document ".TP ${description_column}n\n")
      math(EXPR items "${items} + 1")
    else()
      string(APPEND document ".TQ\n")
    endif()
    set(state tag)
  elseif(state STREQUAL "tag")
    string(APPEND document "${line}\n")
    set(state description)
  elseif(state STREQUAL "description")
    if(line MATCHES "^\\.(PP|P|LP|IP|RS|RE|PD)( |$)")
      message(FATAL_ERROR "${MANUAL}: the first sentence of an option's "
                          "description does not end before ${line}")
    endif()
    string(APPEND document "${line}\n")
    if(line MATCHES "\\.\"?$")
      set(state skip)
    endif()
  endif()
endforeach()
if(items EQUAL 0)
  message(FATAL_ERROR "${MANUAL} has no option items (.TP) in OPTIONS")
endif()
string(APPEND document ".PD\n")

section_lines(EXAMPLES examples)
string(APPEND document ".SH EXAMPLES\n.EX\n")
set(commands 0)
foreach(line IN LISTS examples)
  if(line MATCHES "^\\$ gcnav ")
    string(APPEND document "${line}\n")
    math(EXPR commands "${commands} + 1")
  endif()
endforeach()
if(commands EQUAL 0)
  message(FATAL_ERROR "${MANUAL} has no command lines ($ gcnav) in EXAMPLES")
endif()
string(APPEND document ".EE\n")
string(APPEND document ".PP\nThe manual page (man gcnav) has the rest: the input and output "
                       "formats, the other sailings, the earth models, the exit status "
                       "and the diagnostics.\n")

string(REPLACE "@semicolon@" ";" document "${document}")
string(REPLACE "@open@" "[" document "${document}")
string(REPLACE "@close@" "]" document "${document}")

set(roff "${OUTPUT}.roff")
file(WRITE "${roff}" "${document}")
execute_process(
  COMMAND "${GROFF}" -man -ww -Tascii -P-c -P-b -P-u -rcR=1 -rLL=78n -rHY=0 -rIN=2n "${roff}"
  OUTPUT_VARIABLE text
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff could not render the usage text from ${MANUAL}:\n${errors}")
endif()

# Drop the running header (everything before the first heading) and the
# footer (the last line), keep one newline at the end.
string(FIND "${text}" "\nSYNOPSIS\n" body_start)
if(body_start EQUAL -1)
  message(FATAL_ERROR "groff output has no SYNOPSIS heading")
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

#include <GeographicLib/Config.h>

namespace gcnav {

inline constexpr char kUsageText[] = R\"usage(${text})usage\";

// The version, the GeographicLib whose headers and library gcnav was built
// with, and the licence.
inline constexpr char kVersionText[] =
    \"gcnav ${VERSION}\\n\"
    \"Built with GeographicLib \" GEOGRAPHICLIB_VERSION_STRING \"\\n\"
    \"Licence: ${LICENCE}\\n\";

}  // namespace gcnav
")
