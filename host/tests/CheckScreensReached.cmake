# The reach test's checker: cmake -DLIST=screens.txt -DOUTPUT=walk-output.txt
# -DAPP=<source>/app [-DLIBS=<source>/libs] [-DDESIGN=audit-design.txt]
# [-DKNOWN=faults-still-to-mend.txt] -P CheckScreensReached.cmake
#
# Without LIST (a walk of some screens only, at another screen or text size)
# it checks the audit alone: design entries that this walk does not meet do
# not fail.
#
# Every class listed in LIST (a line "Class") must appear in OUTPUT as the
# host's "screen seen: Class"; every view-controller class declared under APP
# (and LIBS) must be listed (as "Class", or "-Class reason" when the walk does
# not reach it).
#
# With DESIGN, the walk audits its screens (`audit screens`): every listed
# screen must appear as "screen audited: Class", and every finding the host
# prints as a fault ("audit: Screen: finding") fails. The host reads the
# design lists (host/tests/audit-design*.txt) itself and prints a finding one
# of them names as the screen's design as "audit design: Screen: finding
# (FILE:LINE, ...)", and each entry of the lists as "audit design entry:
# FILE:LINE PREFIX": this checker never reads a design list. With LIST, an
# entry of the list named DESIGN that no finding matches any more fails too,
# so that the list stays as short as the findings. A fault that KNOWN lists
# whole as still to mend is reported and does not fail.
cmake_minimum_required(VERSION 3.20)

# The classes OUTPUT names on its lines "PREFIXClass", in order.
function(screens_named prefix out)
  file(STRINGS "${OUTPUT}" lines REGEX "^${prefix}")
  list(TRANSFORM lines REPLACE "^${prefix}" "")
  set(${out} ${lines} PARENT_SCOPE)
endfunction()
set(failed FALSE)
if(DEFINED LIST)
  file(STRINGS "${LIST}" lines)
  set(required)
  set(listed)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(line MATCHES "^-([A-Za-z0-9_]+)( (.*))?$")
      list(APPEND listed "${CMAKE_MATCH_1}")
      message(STATUS "screen not walked: ${CMAKE_MATCH_1}: ${CMAKE_MATCH_3}")
    elseif(line MATCHES "^([A-Za-z0-9_]+)$")
      list(APPEND listed "${CMAKE_MATCH_1}")
      list(APPEND required "${CMAKE_MATCH_1}")
    else()
      message(FATAL_ERROR "screens: a line of ${LIST} is neither \"Class\" nor \"-Class reason\": ${line}")
    endif()
  endforeach()

  screens_named("screen seen: " seen)

  set(failed FALSE)
  foreach(name IN LISTS required)
    if(NOT name IN_LIST seen)
      message("screen not reached: ${name}")
      set(failed TRUE)
    endif()
  endforeach()

  set(folders "${APP}")
  if(DEFINED LIBS)
    list(APPEND folders "${LIBS}")
  endif()
  set(sources)
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found "${folder}/*.hpp" "${folder}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  foreach(source IN LISTS sources)
    if(source MATCHES "/tests/")
      continue()
    endif()
    file(STRINGS "${source}" declarations
         REGEX "^(class|struct) [A-Za-z0-9_]+( final)? *: *public [A-Za-z0-9_:]*(ViewController|NavigationController|TabBarController|HostingController)( |\\{|,|<|$)")
    foreach(declaration IN LISTS declarations)
      string(REGEX REPLACE "^(class|struct) ([A-Za-z0-9_]+).*" "\\2" name "${declaration}")
      if(NOT name IN_LIST listed)
        message("screen not listed in ${LIST}: ${name} (${source})")
        set(failed TRUE)
      endif()
    endforeach()
  endforeach()

  if(failed)
    message(FATAL_ERROR "screens: the walk missed a screen")
  endif()
  list(LENGTH required count)
  message("screens: all ${count} listed screens reached")

endif()

if(NOT DEFINED DESIGN)
  return()
endif()
screens_named("screen audited: " audited)
foreach(name IN LISTS required)
  if(DEFINED LIST AND NOT name IN_LIST audited)
    message("screen not audited: ${name}")
    set(failed TRUE)
  endif()
endforeach()

# Lines read whole: a ";" (which would split a CMake list) is kept as "<semicolon>".
function(read_lines file out)
  file(READ "${file}" content)
  string(REPLACE ";" "<semicolon>" content "${content}")
  string(REPLACE "\n" ";" content "${content}")
  set(${out} "${content}" PARENT_SCOPE)
endfunction()
read_lines("${OUTPUT}" outputLines)
# The entries of the list DESIGN, as the host read them ("FILE:LINE"), and
# those a finding matched.
get_filename_component(designName "${DESIGN}" NAME)
set(entries)
set(entryLines ${outputLines})
list(FILTER entryLines INCLUDE REGEX "^audit design entry: ")
foreach(line IN LISTS entryLines)
  if(line MATCHES "^audit design entry: ([^ ]+):([0-9]+) (.*)$" AND CMAKE_MATCH_1 STREQUAL designName)
    list(APPEND entries "${CMAKE_MATCH_1}:${CMAKE_MATCH_2} ${CMAKE_MATCH_3}")
  endif()
endforeach()
list(REMOVE_DUPLICATES entries)
set(used)
set(designLines ${outputLines})
list(FILTER designLines INCLUDE REGEX "^audit design: .* \\(([^ ()]+:[0-9]+(, )?)+\\)$")
foreach(line IN LISTS designLines)
  string(REGEX MATCH "\\(([^ ()]+:[0-9]+(, )?)+\\)$" places "${line}")
  string(REGEX REPLACE "[()]" "" places "${places}")
  string(REPLACE ", " "<semicolon>" places "${places}")
  string(REPLACE "<semicolon>" ";" places "${places}")
  list(APPEND used ${places})
endforeach()
# Faults the audit found that are still to be mended, each line a whole
# finding: they are reported but do not fail the test, while a new finding
# does. A line no finding matches is reported too: a mend takes its line
# out, and the list only shrinks.
set(known)
if(KNOWN)
  read_lines("${KNOWN}" knownLines)
  foreach(line IN LISTS knownLines)
    if(line MATCHES "^[ \t]*$" OR line MATCHES "^#")
      continue()
    endif()
    list(APPEND known "${line}")
  endforeach()
endif()
# Each finding once, whichever run of the walk printed it; the calls' ids,
# which the sandbox makes anew in each run, read "call-ID".
list(FILTER outputLines INCLUDE REGEX "^audit: ")
list(TRANSFORM outputLines REPLACE "call-[0-9a-f]+" "call-ID")
set(findings ${outputLines})
list(REMOVE_DUPLICATES findings)
set(knownSeen)
set(knownCount 0)
set(faults 0)
foreach(finding IN LISTS findings)
  string(REGEX REPLACE "^audit: " "" finding "${finding}")
  if(finding IN_LIST known)
    list(APPEND knownSeen "${finding}")
    math(EXPR knownCount "${knownCount} + 1")
  else()
    message("audit finding: ${finding}")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
# A known fault this walk did not meet is reported, not failed: some depend
# on the moment the screen was audited (the optimised and the sanitizer
# builds reach a screen at different points of its animations).
foreach(line IN LISTS known)
  if(NOT line IN_LIST knownSeen)
    message("audit: ${KNOWN} lists a fault this walk did not find (mended? then remove the line): ${line}")
  endif()
endforeach()
if(knownCount GREATER 0)
  message("audit: ${knownCount} known fault(s) still to mend (${KNOWN})")
endif()
foreach(entry IN LISTS entries)
  string(REGEX REPLACE " .*" "" where "${entry}")
  if(DEFINED LIST AND NOT where IN_LIST used)
    string(REGEX REPLACE "^[^ ]+ " "" prefix "${entry}")
    message("audit: ${designName} lists a finding the walk no longer makes (line ${where}): ${prefix}")
    set(failed TRUE)
  endif()
endforeach()
if(faults GREATER 0 OR failed)
  message(FATAL_ERROR "audit: ${faults} finding(s) on the reached screens")
endif()
message("audit: the reached screens are clean but for their design")
