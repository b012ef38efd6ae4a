# The Jet import program, run as a program on the real Jet files of tests/fixtures/jet.
add_dependencies(${NUX_TEST_TARGET} nuxjetimport)
target_compile_definitions(${NUX_TEST_TARGET} PRIVATE NUX_JETIMPORT_PROGRAM="$<TARGET_FILE:nuxjetimport>"
  NUX_JET_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/jet"
  NUX_JET4_FILE_WRITER="${CMAKE_SOURCE_DIR}/bench/jetimport/make_jet4_file.py")
include(${CMAKE_SOURCE_DIR}/platform/dao/dao.cmake)
target_link_libraries(${NUX_TEST_TARGET} PRIVATE NuxSqlite3)
