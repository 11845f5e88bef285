# Checks that run under ctest besides the unit tests: the replay of saved fuzz inputs
# (fuzz/crashers/*.emf, without libFuzzer) and the wiring of the tool's tests.

if(TARGET emfhost AND TARGET emf_entry)
  add_executable(emf_fuzz_replay fuzz/replay.cpp fuzz/fuzz_read.cpp fuzz/fuzz_savedata.cpp fuzz/harness.cpp)
  target_include_directories(emf_fuzz_replay PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(emf_fuzz_replay PRIVATE EMF_FUZZ_REPLAY)
  target_link_libraries(emf_fuzz_replay PRIVATE emfhost "$<LINK_LIBRARY:WHOLE_ARCHIVE,emf_entry>")
  emf_target_options(emf_fuzz_replay)

  if(EMFILTER_TESTS)
    file(GLOB EMF_CRASHERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/crashers/*.emf)
    foreach(crasher ${EMF_CRASHERS})
      get_filename_component(name ${crasher} NAME_WE)
      add_test(NAME crasher_${name} COMMAND emf_fuzz_replay ${crasher})
      set_tests_properties(crasher_${name} PROPERTIES TIMEOUT 60)
    endforeach()
  endif()
endif()

# The tool's tests run the built tool and the sample generator.
if(TARGET test_tool AND TARGET emfilter_tool)
  target_compile_definitions(test_tool PRIVATE EMFILTER_TOOL_PATH="$<TARGET_FILE:emfilter_tool>"
                                               EMFILTER_SAMPLE_MAKER="$<TARGET_FILE:emfilter-make-sample>"
                                               EMFILTER_MODULE_FILE="$<TARGET_FILE:emfilter>")
  add_dependencies(test_tool emfilter_tool emfilter-make-sample emfilter)
endif()

# The renderer's shared library exports exactly the functions of its header.
if(EMFILTER_TESTS AND TARGET emfrender_shared)
  add_test(NAME render_library_exports
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cmake/check_exports.sh $<TARGET_FILE:emfrender_shared>
                   ${CMAKE_CURRENT_SOURCE_DIR}/render/include/emfrender.h emfrender_)
endif()

# The Python package's tests (pytest, with Debian's Python: Pillow, Dask), on the library
# and the tool of this build, and its installation into a fresh virtual environment. The
# sanitizer builds' library needs its runtime preloaded, which Python does not do.
find_program(EMF_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
get_filename_component(_emf_corpus "${CMAKE_CURRENT_SOURCE_DIR}/../shared/corpus" ABSOLUTE)
if(EMFILTER_TESTS AND TARGET emfrender_shared AND TARGET emfilter_tool AND EMF_SYSTEM_PYTHON AND NOT EMFILTER_SANITIZE)
  set(_emf_py_env
      EMFILTER_LIBRARY=$<TARGET_FILE:emfrender_shared>
      EMFILTER_TOOL=$<TARGET_FILE:emfilter_tool>
      EMFTEST_MAKE_DUAL=$<TARGET_FILE:emftest-make-dual>
      EMF_CORPUS_DIR=${_emf_corpus}
      PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR}/python/src
      PYTHONDONTWRITEBYTECODE=1)
  add_test(NAME python_package
           COMMAND ${EMF_SYSTEM_PYTHON} -m pytest -q -rs -p no:cacheprovider
                   --basetemp=${CMAKE_BINARY_DIR}/python-tests ${CMAKE_CURRENT_SOURCE_DIR}/python/tests)
  set_tests_properties(python_package PROPERTIES ENVIRONMENT "${_emf_py_env}" TIMEOUT 600)
  add_test(NAME python_install
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/python/install_check.sh ${EMF_SYSTEM_PYTHON}
                   $<TARGET_FILE:emfrender_shared> ${CMAKE_BINARY_DIR}/python-install-check)
  set_tests_properties(python_install PROPERTIES TIMEOUT 300)
endif()
