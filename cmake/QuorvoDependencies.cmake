# Third-party packages, all from Debian. Heavy headers stay behind small
# interfaces: link them PRIVATE unless a public header really needs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(CLI11 CONFIG QUIET)
find_package(LibXml2 REQUIRED)
# FFmpeg: audio decoding, encoding and resampling (platform/av only; its headers stay private).
pkg_check_modules(QuorvoFFmpeg REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
# Pocketsphinx: speech recognition (platform/speech only; its headers stay private).
# Debian's pocketsphinx.pc names a sphinxbase folder that does not exist
# (the headers are under the multiarch folder), so the target keeps only the
# folders that do.
pkg_check_modules(QuorvoPocketSphinx REQUIRED pocketsphinx)
if(NOT TARGET Quorvo::PocketSphinx)
  add_library(Quorvo::PocketSphinx INTERFACE IMPORTED)
  set(_ps_includes "")
  foreach(dir IN LISTS QuorvoPocketSphinx_INCLUDE_DIRS)
    if(EXISTS "${dir}")
      list(APPEND _ps_includes "${dir}")
    endif()
  endforeach()
  target_include_directories(Quorvo::PocketSphinx SYSTEM INTERFACE ${_ps_includes})
  target_link_libraries(Quorvo::PocketSphinx INTERFACE ${QuorvoPocketSphinx_LINK_LIBRARIES})
endif()
# rlottie: vector animations (Lottie files) of the onboarding and tutorials
# (QuorvoUI only; its headers stay private).
pkg_check_modules(QuorvoRlottie REQUIRED IMPORTED_TARGET rlottie)
# FreeType: the countries' flags from the colour emoji face (PlatformUIKit
# only, opened on the first flag; its headers stay private).
pkg_check_modules(QuorvoFreeType REQUIRED freetype2)
# JSON-schema validation (header-only, used through its nlohmann adapter).
find_path(QUORVO_VALIJSON_INCLUDE_DIR valijson/validator.hpp REQUIRED)
if(NOT TARGET valijson::valijson)
  add_library(valijson::valijson INTERFACE IMPORTED)
  target_include_directories(valijson::valijson INTERFACE ${QUORVO_VALIJSON_INCLUDE_DIR})
  # Without this the validator prints and aborts on an unusable schema.
  target_compile_definitions(valijson::valijson INTERFACE VALIJSON_USE_EXCEPTIONS=1)
endif()

# Phone-number parsing and formatting (no CMake package in Debian's build).
find_path(QUORVO_PHONENUMBER_INCLUDE_DIR phonenumbers/phonenumberutil.h REQUIRED)
find_library(QUORVO_PHONENUMBER_LIBRARY phonenumber REQUIRED)
# Its number type is a protobuf message: the type information comes from there.
find_library(QUORVO_PROTOBUF_LIBRARY protobuf REQUIRED)
if(NOT TARGET phonenumber::phonenumber)
  add_library(phonenumber::phonenumber UNKNOWN IMPORTED)
  set_target_properties(phonenumber::phonenumber PROPERTIES
    IMPORTED_LOCATION ${QUORVO_PHONENUMBER_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${QUORVO_PHONENUMBER_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES ${QUORVO_PROTOBUF_LIBRARY})
endif()

# The test environment (PlatformTesting) links GoogleTest; the fuzz targets use it too.
if(QUORVO_BUILD_TESTS OR QUORVO_FUZZ)
  find_package(GTest REQUIRED)
endif()
if(QUORVO_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# quorvo_soname(<var> <library>): the soname of a Debian shared library that
# the program opens when a feature first needs it (platform::LateFunctions)
# instead of linking it, taken from the library the build finds.
function(quorvo_soname var library)
  find_library(QUORVO_LATE_${library} ${library} REQUIRED)
  file(REAL_PATH ${QUORVO_LATE_${library}} _file)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${_file} OUTPUT_VARIABLE _dump RESULT_VARIABLE _rc)
  string(REGEX MATCH "SONAME +([^\n]+)" _match "${_dump}")
  if(NOT _rc EQUAL 0 OR NOT _match)
    message(FATAL_ERROR "quorvo_soname: no soname in ${_file}")
  endif()
  string(STRIP "${CMAKE_MATCH_1}" _soname)
  set(${var} "${_soname}" PARENT_SCOPE)
endfunction()
