# The renderer's tests: the library, its C entry point, an XML parser for the SVG, and the tool.
find_package(EXPAT REQUIRED)
target_link_libraries(test_render PRIVATE emfrender_c EXPAT::EXPAT)
if(TARGET emfilter_tool)
  target_compile_definitions(test_render PRIVATE EMFILTER_TOOL_PATH="$<TARGET_FILE:emfilter_tool>"
                                                 EMFILTER_MODULE_FILE="$<TARGET_FILE:emfilter>"
                                                 EMFILTER_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                 EMFILTER_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(test_render emfilter_tool)
endif()
# The tool's output files, tested in a process of their own.
target_sources(test_render PRIVATE ${CMAKE_SOURCE_DIR}/tools/output_file.cpp)
target_include_directories(test_render PRIVATE ${CMAKE_SOURCE_DIR}/tools)
