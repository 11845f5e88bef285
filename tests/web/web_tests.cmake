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

# The browser build's table of font metrics is what the installed fonts give.
add_executable(emf_metrics_table ${CMAKE_SOURCE_DIR}/web/wasm/metrics_table.cpp)
target_link_libraries(emf_metrics_table PRIVATE emfrender_text)
emf_target_options(emf_metrics_table)
add_test(NAME web_font_metrics
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:emf_metrics_table> -DOUT=${CMAKE_CURRENT_BINARY_DIR}/font_metrics.inc
                 -DEXPECTED=${CMAKE_SOURCE_DIR}/web/wasm/font_metrics.inc -P ${CMAKE_SOURCE_DIR}/tests/web/compare_output.cmake)

# So is its table of glyphs (glyph-index text and the symbol fonts' outlines).
add_executable(emf_glyph_table ${CMAKE_SOURCE_DIR}/web/wasm/glyph_table.cpp)
target_link_libraries(emf_glyph_table PRIVATE emfrender_text)
emf_target_options(emf_glyph_table)
add_test(NAME web_font_glyphs
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:emf_glyph_table> -DOUT=${CMAKE_CURRENT_BINARY_DIR}/font_glyphs.inc
                 -DEXPECTED=${CMAKE_SOURCE_DIR}/web/wasm/font_glyphs.inc -P ${CMAKE_SOURCE_DIR}/tests/web/compare_output.cmake)
