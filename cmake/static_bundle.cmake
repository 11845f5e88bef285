# emf_static_bundle(NAME ROOT OUTPUT): a target NAME that merges the static library ROOT
# and every static library it links, directly or through others, into the one archive
# OUTPUT, for programs that link statically against an installation.

function(_emf_static_closure root out)
  set(seen "")
  set(queue ${root})
  while(queue)
    list(POP_FRONT queue item)
    # Link items may be wrapped: $<LINK_ONLY:x>, $<LINK_LIBRARY:FEATURE,x>.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Za-z_]+,(.*)>$" "\\1" item "${item}")
    if(NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    get_target_property(type ${item} TYPE)
    if(imported OR NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(libs ${item} LINK_LIBRARIES)
    if(libs)
      list(APPEND queue ${libs})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(emf_static_bundle name root output)
  _emf_static_closure(${root} members)
  set(script "create ${output}\n")
  set(files "")
  foreach(member IN LISTS members)
    string(APPEND script "addlib $<TARGET_FILE:${member}>\n")
    list(APPEND files $<TARGET_FILE:${member}>)
  endforeach()
  string(APPEND script "save\nend\n")
  set(mri ${CMAKE_CURRENT_BINARY_DIR}/${name}.mri)
  file(GENERATE OUTPUT ${mri} CONTENT "${script}")
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${output}
    COMMAND sh -c "'${CMAKE_AR}' -M < '${mri}'"
    DEPENDS ${members} ${files} ${mri}
    COMMENT "Merging the renderer's archives into ${output}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${output})
  set_property(TARGET ${name} PROPERTY EMF_ARCHIVE ${output})
endfunction()
