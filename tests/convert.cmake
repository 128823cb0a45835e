# ulpa-convert's tests live in the one test program; they need the path of
# the built ulpa-convert.
target_compile_definitions(ulpa_tests PRIVATE ULPA_CONVERT_BINARY="$<TARGET_FILE:ulpa-convert>")
add_dependencies(ulpa_tests ulpa-convert)
