# The browser host lives in the engine library; its test dialog comes from a template.
target_link_libraries(${NUX_TEST_TARGET} PRIVATE nuxengine)
nux_add_resources(${NUX_TEST_TARGET} ${CMAKE_CURRENT_LIST_DIR}/fixture.rc)
# The program that holds a database file, from the database suite.
add_dependencies(${NUX_TEST_TARGET} nux_test_dbholder)
target_compile_definitions(${NUX_TEST_TARGET} PRIVATE NUX_TEST_DBHOLDER="$<TARGET_FILE:nux_test_dbholder>")
target_include_directories(${NUX_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/dao)
# The program that imports Jet files.
if(TARGET nuxjetimport)
  add_dependencies(${NUX_TEST_TARGET} nuxjetimport)
endif()
