# SQLite for the database layer, until the platform build links it itself.
include(${CMAKE_SOURCE_DIR}/platform/dao/dao.cmake)
target_link_libraries(${NUX_TEST_TARGET} PRIVATE NuxSqlite3)

# A second program that holds a database file (an exclusive transaction of SQLite's own), for
# the tests of files in use here and in the suites of nuxsql, the bookmark store and the library.
add_executable(nux_test_dbholder ${CMAKE_CURRENT_LIST_DIR}/helpers/dbholder.cpp)
target_link_libraries(nux_test_dbholder PRIVATE NuxSqlite3)
add_dependencies(${NUX_TEST_TARGET} nux_test_dbholder)
target_compile_definitions(${NUX_TEST_TARGET} PRIVATE NUX_TEST_DBHOLDER="$<TARGET_FILE:nux_test_dbholder>")
# The program that imports Jet files, where the layer looks for it; nuxsql for the runs that
# are killed or run side by side.
if(TARGET nuxjetimport)
  add_dependencies(${NUX_TEST_TARGET} nuxjetimport)
endif()
add_dependencies(${NUX_TEST_TARGET} nuxsql)
target_compile_definitions(${NUX_TEST_TARGET} PRIVATE NUXSQL_PROGRAM="$<TARGET_FILE:nuxsql>")
# A Jet copy of a database of the layer's own, written by the tests' page writer.
add_executable(nux_test_jetcopy ${CMAKE_CURRENT_LIST_DIR}/helpers/jetcopy.cpp ${CMAKE_SOURCE_DIR}/tests/common/jetwriter.cpp
                                ${CMAKE_SOURCE_DIR}/tests/common/jetfromdao.cpp)
target_include_directories(nux_test_jetcopy PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
target_compile_definitions(nux_test_jetcopy PRIVATE NUX_JET_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/jet")
target_compile_options(nux_test_jetcopy PRIVATE ${NUX_WARNINGS})
target_link_libraries(nux_test_jetcopy PRIVATE nuxplatform)
add_dependencies(${NUX_TEST_TARGET} nux_test_jetcopy)
