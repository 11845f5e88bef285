# The C library's tests link the shared library as a program using it does.
find_package(PNG REQUIRED)
target_link_libraries(test_render_c PRIVATE emfrender_shared PNG::PNG)
