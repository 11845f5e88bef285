# Writes the manual pages of the tool from its help texts: emfilter.1 from `emfilter --help`
# and emfilter-COMMAND.1 from `emfilter COMMAND --help`.
# Called as: cmake -DHELP2MAN=... -DTOOL=... -DOUT=... -DVERSION=... -P man.cmake
set(pages
  "|draw EMF pictures as SVG, PNG and PDF, and drive the EMF import filter"
  "svg|draw EMF pictures as SVG documents"
  "png|draw EMF pictures as PNG images"
  "pdf|draw EMF pictures as PDF documents"
  "convert|draw EMF pictures in the format of the output's name"
  "trace|trace the calls of the EMF import filter"
  "info|show the EMF import filter's answers and entry table"
  "images|extract the images embedded in an EMF file")
file(MAKE_DIRECTORY ${OUT})
foreach(page IN LISTS pages)
  string(FIND "${page}" "|" bar)
  string(SUBSTRING "${page}" 0 ${bar} cmd)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${page}" ${after} -1 what)
  if(cmd STREQUAL "")
    set(name emfilter)
    set(help "--help")
    set(version "--version")
  else()
    set(name emfilter-${cmd})
    set(help "${cmd} --help")
    set(version "${cmd} --version")
  endif()
  execute_process(
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${what}
            "--help-option=${help}" "--version-option=${version}" ${TOOL}
    OUTPUT_VARIABLE roff RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "help2man failed for ${name}: ${err}")
  endif()
  if(NOT cmd STREQUAL "")
    # The page is the subcommand's: its title and name say so.
    string(TOUPPER "${name}" title)
    string(REGEX REPLACE "\\.TH EMFILTER " ".TH ${title} " roff "${roff}")
    string(REGEX REPLACE "\n\\.SH NAME\nemfilter " "\n.SH NAME\n${name} " roff "${roff}")
    string(APPEND roff ".SH \"SEE ALSO\"\n\\fBemfilter\\fR(1)\n")
  endif()
  file(WRITE ${OUT}/${name}.1 "${roff}")
endforeach()
