# The reach test's checker: cmake -DLIST=screens.txt -DOUTPUT=walk-output.txt
# -DAPP=<source>/app -P CheckScreensReached.cmake
#
# Every class listed in LIST (a line "Class") must appear in OUTPUT as the
# host's "screen seen: Class"; every view-controller class declared under APP
# must be listed (as "Class", or "-Class reason" when the walk does not reach
# it).
cmake_minimum_required(VERSION 3.20)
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

file(STRINGS "${OUTPUT}" seenLines REGEX "^screen seen: ")
set(seen)
foreach(line IN LISTS seenLines)
  string(REGEX REPLACE "^screen seen: " "" name "${line}")
  list(APPEND seen "${name}")
endforeach()

set(failed FALSE)
foreach(name IN LISTS required)
  if(NOT name IN_LIST seen)
    message("screen not reached: ${name}")
    set(failed TRUE)
  endif()
endforeach()

file(GLOB_RECURSE sources "${APP}/*.hpp" "${APP}/*.cpp")
foreach(source IN LISTS sources)
  if(source MATCHES "/tests/")
    continue()
  endif()
  file(STRINGS "${source}" declarations
       REGEX "^(class|struct) [A-Za-z0-9_]+( final)? *: *public [A-Za-z0-9_:]*(ViewController|NavigationController|TabBarController)( |\\{|,|$)")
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
