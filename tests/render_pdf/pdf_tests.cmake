# The PDF writer's tests: a picture made with the record builders written as PDF, drawn back
# with poppler's tools and compared with the PNG of the same scene.
find_program(PDFTOPPM pdftoppm)
find_program(PDFFONTS pdffonts)
find_program(PDFIMAGES pdfimages)
target_sources(test_render_pdf PRIVATE ${CMAKE_SOURCE_DIR}/tests/images/bitmap_records.cpp)
target_include_directories(test_render_pdf PRIVATE ${CMAKE_SOURCE_DIR}/tests/images)
target_link_libraries(test_render_pdf PRIVATE emfrender)
if(PDFTOPPM AND PDFFONTS AND PDFIMAGES)
  target_compile_definitions(test_render_pdf PRIVATE PDFTOPPM="${PDFTOPPM}" PDFFONTS="${PDFFONTS}"
                                                     PDFIMAGES="${PDFIMAGES}")
endif()
