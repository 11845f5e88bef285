# The browser build in headless Chromium (skipped without emscripten or Chromium).
add_executable(emf_make_damaged ${CMAKE_SOURCE_DIR}/tests/web/fixture/make_damaged.cpp)
target_link_libraries(emf_make_damaged PRIVATE emf_builder)
target_include_directories(emf_make_damaged PRIVATE ${CMAKE_SOURCE_DIR}/include)
emf_target_options(emf_make_damaged)
add_test(NAME web_browser
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/browser_test.py --tool $<TARGET_FILE:emfilter_tool>
                 --maker $<TARGET_FILE:emf_make_damaged> --corpus ${EMF_CORPUS_DIR}/real
                 --kit ${CMAKE_SOURCE_DIR}/../shared/fidelity --work ${CMAKE_CURRENT_BINARY_DIR}/web)
set_tests_properties(web_browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1200)

# The browser build's font tables are what the installed fonts give: each is made by TOOL
# (a program over the native font cache) and compared with web/wasm/TABLE.
function(emf_font_table_test name tool table)
  add_executable(emf_${tool} ${CMAKE_SOURCE_DIR}/web/wasm/${tool}.cpp)
  target_link_libraries(emf_${tool} PRIVATE emfrender_text)
  emf_target_options(emf_${tool})
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:emf_${tool}> -DOUT=${CMAKE_CURRENT_BINARY_DIR}/${table}
                   -DEXPECTED=${CMAKE_SOURCE_DIR}/web/wasm/${table} -P ${CMAKE_SOURCE_DIR}/tests/web/compare_output.cmake)
endfunction()
# Font metrics, and glyphs (glyph-index text and the symbol fonts' outlines).
emf_font_table_test(web_font_metrics metrics_table font_metrics.inc)
emf_font_table_test(web_font_glyphs glyph_table font_glyphs.inc)
