include(GoogleTest)

# tavimo_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest program per folder; each test runs in its own temporary data folder (see
# tests/support/test_folders.h) and finds the built assets through TAVIMO_TEST_ASSETS.
function(tavimo_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} tavimo_test_support GTest::gtest GTest::gmock
                          GTest::gtest_main)
    add_dependencies(${name} tavimo_assets)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "TAVIMO_ASSETS=${TAVIMO_ASSETS_OUT}")
endfunction()
