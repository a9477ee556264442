# One static library per folder of src/, named corvellum_<folder>.
# Each folder's CMakeLists.txt calls corvellum_module() and links what it needs.
function(corvellum_module name)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT _src)
    # A folder that holds only headers so far still gives a library to link.
    set(_src ${CMAKE_CURRENT_BINARY_DIR}/empty_module.cpp)
    file(WRITE ${_src} "")
  endif()
  add_library(corvellum_${name} STATIC ${_src})
  target_include_directories(corvellum_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# One test program per folder of tests/, named test_<folder>, linking the given libraries.
function(corvellum_test name)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(test_${name} ${_src})
  target_link_libraries(test_${name} PRIVATE ${ARGN} corvellum_test_support GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(test_${name} PRIVATE
    CORVELLUM_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    CORVELLUM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Each test is named after its folder ("engine.UrlSourceTest.Open") so runs can pick folders.
  gtest_discover_tests(test_${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
