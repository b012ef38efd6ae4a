# The child program of the process tests writes profile files and holds files from other
# processes.
add_dependencies(${NUX_TEST_TARGET} nux_test_child)
target_compile_definitions(${NUX_TEST_TARGET} PRIVATE NUX_TEST_CHILD="$<TARGET_FILE:nux_test_child>")
