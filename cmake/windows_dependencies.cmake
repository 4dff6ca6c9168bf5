# The libraries of the Windows build, from the folder scripts/windows-deps made (VYRN_WINDOWS_DEPS),
# under the target names the Linux build gets from its packages.
if(NOT VYRN_WINDOWS_DEPS OR NOT EXISTS "${VYRN_WINDOWS_DEPS}/complete")
  message(FATAL_ERROR "VYRN_WINDOWS_DEPS must name the folder scripts/windows-deps printed")
endif()
set(deps_include ${VYRN_WINDOWS_DEPS}/include)
set(deps_lib ${VYRN_WINDOWS_DEPS}/lib)

function(vyrn_imported_static target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${deps_lib}/${file}
    INTERFACE_INCLUDE_DIRECTORIES ${deps_include})
endfunction()

function(vyrn_imported_headers target)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${deps_include})
endfunction()

vyrn_imported_static(SQLite::SQLite3 libsqlite3.a)
vyrn_imported_headers(nlohmann_json::nlohmann_json)

# Asio on Windows 10 and later, over Winsock.
vyrn_imported_headers(Boost::headers)
set_property(TARGET Boost::headers PROPERTY INTERFACE_COMPILE_DEFINITIONS _WIN32_WINNT=0x0A00)
set_property(TARGET Boost::headers PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 mswsock)
vyrn_imported_static(Boost::url libboost_url.a)

# The zone library reads the IANA files shipped in tzdata/ beside the executable.
vyrn_imported_static(date::date-tz libdate-tz.a)
set_property(TARGET date::date-tz PROPERTY INTERFACE_COMPILE_DEFINITIONS USE_OS_TZDB=0 HAS_REMOTE_API=0 AUTO_DOWNLOAD=0)
set(VYRN_ZONE_DATA_DIR ${VYRN_WINDOWS_DEPS}/tzdata)

vyrn_imported_static(GTest::gtest libgtest.a)
vyrn_imported_static(GTest::gtest_main libgtest_main.a)
set_property(TARGET GTest::gtest_main PROPERTY INTERFACE_LINK_LIBRARIES GTest::gtest)
vyrn_imported_static(GTest::gmock libgmock.a)
set_property(TARGET GTest::gmock PROPERTY INTERFACE_LINK_LIBRARIES GTest::gtest)
