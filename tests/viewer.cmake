# The viewer's tests live in the one test program; they need its library and
# the path of the built ulpa-view.
target_link_libraries(ulpa_tests PRIVATE ulpa_viewer)
target_compile_definitions(ulpa_tests PRIVATE ULPA_VIEW_BINARY="$<TARGET_FILE:ulpa-view>")
add_dependencies(ulpa_tests ulpa-view)
