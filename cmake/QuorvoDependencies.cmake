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

if(QUORVO_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(QUORVO_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
