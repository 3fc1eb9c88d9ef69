# A README section's commands and the script its test runs are the same
# lines: the first ```text block after the heading HEADING (by default
# "### Your first recorded call") against SCRIPT.
#
#   cmake -DREADME=README.md -DSCRIPT=quickstart.txt -P CheckQuickstart.cmake
#   cmake -DREADME=README.md -DSCRIPT=readme-day.txt "-DHEADING=### A day with the app" -P CheckQuickstart.cmake
if(NOT DEFINED HEADING)
  set(HEADING "### Your first recorded call")
endif()
file(READ "${README}" readme)
file(READ "${SCRIPT}" script)
string(FIND "${readme}" "${HEADING}\n" heading)
if(heading EQUAL -1)
  message(FATAL_ERROR "quickstart check failed: the README has no \"${HEADING}\"")
endif()
string(SUBSTRING "${readme}" ${heading} -1 section)
string(FIND "${section}" "```text\n" open)
if(open EQUAL -1)
  message(FATAL_ERROR "quickstart check failed: no ```text block under \"${HEADING}\"")
endif()
math(EXPR first "${open} + 8")
string(SUBSTRING "${section}" ${first} -1 rest)
string(FIND "${rest}" "```" close)
string(SUBSTRING "${rest}" 0 ${close} block)
if(NOT block STREQUAL script)
  message(FATAL_ERROR "quickstart check failed: the README's commands and ${SCRIPT} differ:\n--- README\n${block}--- script\n${script}")
endif()
message(STATUS "quickstart check: the README's commands under \"${HEADING}\" are the script's")
