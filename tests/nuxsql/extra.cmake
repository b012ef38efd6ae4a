# The nuxsql command, run as a program.
add_dependencies(${NUX_TEST_TARGET} nuxsql)
target_compile_definitions(${NUX_TEST_TARGET} PRIVATE NUXSQL_PROGRAM="$<TARGET_FILE:nuxsql>")
target_include_directories(${NUX_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/dao)
# The program that holds a database file, from the database suite.
add_dependencies(${NUX_TEST_TARGET} nux_test_dbholder)
target_compile_definitions(${NUX_TEST_TARGET} PRIVATE NUX_TEST_DBHOLDER="$<TARGET_FILE:nux_test_dbholder>")
# The program that imports Jet files.
if(TARGET nuxjetimport)
  add_dependencies(${NUX_TEST_TARGET} nuxjetimport)
endif()
