# The tool's speed and memory measurement (corpus_speed.sh): its timer, and a smoke run of
# the script on two pictures (no figure is checked). Its large files come from
# emfilter-make-large (tools/).
add_executable(emf-bench-run ${CMAKE_CURRENT_LIST_DIR}/run_timed.cpp)
set_target_properties(emf-bench-run PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
emf_target_options(emf-bench-run)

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
