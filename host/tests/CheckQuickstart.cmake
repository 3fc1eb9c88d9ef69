# The README's first recorded call and the script its test runs are the same
# lines: the first ```text block after the heading "### Your first recorded
# call" against host/tests/scripts/quickstart.txt.
#
#   cmake -DREADME=README.md -DSCRIPT=quickstart.txt -P CheckQuickstart.cmake
file(READ "${README}" readme)
file(READ "${SCRIPT}" script)
string(FIND "${readme}" "### Your first recorded call" heading)
if(heading EQUAL -1)
  message(FATAL_ERROR "quickstart check failed: the README has no \"### Your first recorded call\"")
endif()
string(SUBSTRING "${readme}" ${heading} -1 section)
string(FIND "${section}" "```text\n" open)
if(open EQUAL -1)
  message(FATAL_ERROR "quickstart check failed: no ```text block under \"### Your first recorded call\"")
endif()
math(EXPR first "${open} + 8")
string(SUBSTRING "${section}" ${first} -1 rest)
string(FIND "${rest}" "```" close)
string(SUBSTRING "${rest}" 0 ${close} block)
if(NOT block STREQUAL script)
  message(FATAL_ERROR "quickstart check failed: the README's commands and ${SCRIPT} differ:\n--- README\n${block}--- script\n${script}")
endif()
message(STATUS "quickstart check: the README's commands are the script's")
