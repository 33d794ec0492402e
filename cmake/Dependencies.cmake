# Third-party libraries, all from Debian 12 packages (scripts/bootstrap.sh installs them).
find_package(Threads REQUIRED)
if(NOT ZUBRA_CORE_ONLY)
  # The wire form, the HTTP transport and the method proxy (remote/), for client and server.
  find_package(Boost 1.81 REQUIRED CONFIG)
  find_package(nlohmann_json 3 REQUIRED)
  find_package(simdjson REQUIRED)
  find_package(OpenSSL REQUIRED)

  # Asio and Beast compiled once (separate compilation), so the many files that include them stay fast.
  add_library(asio_beast STATIC ${CMAKE_SOURCE_DIR}/cmake/asio_beast.cpp)
  target_compile_definitions(asio_beast PUBLIC BOOST_ASIO_SEPARATE_COMPILATION BOOST_BEAST_SEPARATE_COMPILATION
                                               BOOST_ASIO_NO_DEPRECATED)
  target_link_libraries(asio_beast PUBLIC Boost::headers Threads::Threads OpenSSL::SSL OpenSSL::Crypto)
  target_compile_features(asio_beast PUBLIC cxx_std_20)
  if(WIN32)
    # Winsock for Asio; MSVC needs /bigobj for the one large translation unit.
    target_link_libraries(asio_beast PUBLIC ws2_32 mswsock)
    target_compile_definitions(asio_beast PUBLIC _WIN32_WINNT=0x0A00)
    if(MSVC)
      target_compile_options(asio_beast PRIVATE /bigobj)
    endif()
  endif()
endif()

if(ZUBRA_BUILD_SERVER)
  find_package(SQLite3 REQUIRED)
  find_package(PostgreSQL REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
  pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
  # Password hashes (Argon2id), session tokens and their digests.
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

  # The server's memory allocator: jemalloc keeps allocations of one size together, where
  # glibc's malloc scatters them over a heap that a large catalogue load has fragmented (the
  # search index of a million parts builds in about 40 % less time). Not with the sanitizers,
  # which bring their own.
  add_library(server_allocator INTERFACE)
  if(NOT ZUBRA_SANITIZE AND NOT ZUBRA_FUZZ)
    pkg_check_modules(JEMALLOC REQUIRED IMPORTED_TARGET jemalloc)
    target_link_libraries(server_allocator INTERFACE PkgConfig::JEMALLOC)
  endif()

  # Mail out of the outbox (libcurl's SMTP), the configuration file (TOML), the service's
  # readiness for systemd.
  pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
  pkg_check_modules(TOMLPLUSPLUS REQUIRED IMPORTED_TARGET tomlplusplus)
  pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)

  # Debian's SOCI ships no CMake package.
  find_path(SOCI_INCLUDE_DIR soci/soci.h REQUIRED)
  find_library(SOCI_CORE_LIB soci_core REQUIRED)
  find_library(SOCI_SQLITE3_LIB soci_sqlite3 REQUIRED)
  find_library(SOCI_POSTGRESQL_LIB soci_postgresql REQUIRED)
  add_library(soci INTERFACE)
  target_include_directories(soci INTERFACE ${SOCI_INCLUDE_DIR} ${PostgreSQL_INCLUDE_DIRS})
  target_link_libraries(soci INTERFACE ${SOCI_SQLITE3_LIB} ${SOCI_POSTGRESQL_LIB} ${SOCI_CORE_LIB}
                                       SQLite::SQLite3 ${PostgreSQL_LIBRARIES} ${CMAKE_DL_LIBS})
endif()

if(ZUBRA_BUILD_CLIENT)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network Concurrent Svg Test)
  # The remembered password in the desktop's key store (target qt6keychain).
  find_package(Qt6Keychain REQUIRED)
  set(CMAKE_AUTOMOC ON)
  set(CMAKE_AUTORCC ON)
endif()
if(ZUBRA_BUILD_TESTS)
  if(CMAKE_CROSSCOMPILING AND NOT GTEST_ROOT AND EXISTS /usr/src/googletest/CMakeLists.txt)
    # No GoogleTest is installed for the target: build Debian's sources (libgtest-dev) with it.
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    # Its CMake files define GTest::gtest and GTest::gtest_main as find_package(GTest) does.
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  else()
    find_package(GTest REQUIRED)
  endif()
endif()
if(ZUBRA_BUILD_BENCH AND ZUBRA_BUILD_SERVER)
  find_package(benchmark REQUIRED)
endif()
