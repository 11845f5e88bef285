# Conversions on many threads at once, through the C entry point and the tool's batch.
# Labelled "threads": CI runs them again under ThreadSanitizer.
target_link_libraries(test_render_threads PRIVATE emfrender_c)
set_tests_properties(test_render_threads PROPERTIES LABELS threads)
if(TARGET emfilter_tool)
  target_compile_definitions(test_render_threads PRIVATE EMFILTER_TOOL_PATH="$<TARGET_FILE:emfilter_tool>"
                                                         EMFILTER_MODULE_FILE="$<TARGET_FILE:emfilter>")
  add_dependencies(test_render_threads emfilter_tool)
endif()
