# The tool's speed and memory measurement (corpus_speed.sh): its input generator and its
# timer, and a smoke run of the script on two pictures (no figure is checked).
add_executable(emf-bench-make-input ${CMAKE_CURRENT_LIST_DIR}/make_input.cpp
                                    ${CMAKE_SOURCE_DIR}/tests/support/emf_builder.cpp)
target_include_directories(emf-bench-make-input PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_SOURCE_DIR}/include)
add_executable(emf-bench-run ${CMAKE_CURRENT_LIST_DIR}/run_timed.cpp)
foreach(t emf-bench-make-input emf-bench-run)
  set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  emf_target_options(${t})
endforeach()

if(EMFILTER_TESTS)
  get_filename_component(_emf_speed_corpus "${CMAKE_SOURCE_DIR}/../shared/corpus/real" ABSOLUTE)
  set(_emf_speed_files)
  foreach(f EA-test-file-001.emf test-018.emf)
    if(EXISTS ${_emf_speed_corpus}/${f})
      list(APPEND _emf_speed_files ${_emf_speed_corpus}/${f})
    endif()
  endforeach()
  # Without the corpus, the script makes its two pictures itself.
  add_test(NAME bench_corpus_speed_smoke
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/corpus_speed.sh --smoke ${CMAKE_BINARY_DIR} ${_emf_speed_files})
  set_tests_properties(bench_corpus_speed_smoke PROPERTIES TIMEOUT 600)
endif()
