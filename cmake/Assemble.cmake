# mcb_assemble(<target> <source.mcbs>... [OUTPUT_DIR dir]): assembles each text
# source with the freshly built mcbasm into <dir>/<name>.mcb (default: the
# current binary directory) and adds a target <target> that builds them all.
# Make the code that reads the images depend on <target>. Every image also gets
# a CTest test that disassembles it and checks that assembling the text again
# gives the same bytes.
function(mcb_assemble target)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(images)
  foreach(source ${ARG_UNPARSED_ARGUMENTS})
    get_filename_component(source ${source} ABSOLUTE)
    get_filename_component(name ${source} NAME_WE)
    set(image ${ARG_OUTPUT_DIR}/${name}.mcb)
    add_custom_command(OUTPUT ${image}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUTPUT_DIR}
      COMMAND mcbasm ${source} -o ${image}
      DEPENDS mcbasm ${source}
      COMMENT "Assembling ${name}.mcb"
      VERBATIM)
    list(APPEND images ${image})
    add_test(NAME roundtrip_${target}_${name}
      COMMAND ${CMAKE_COMMAND} -DIMAGE=${image} -DMCBDUMP=$<TARGET_FILE:mcbdump> -DMCBASM=$<TARGET_FILE:mcbasm>
              -DWORK=${CMAKE_CURRENT_BINARY_DIR}/roundtrip_${target}_${name} -P ${PROJECT_SOURCE_DIR}/cmake/RoundTrip.cmake)
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${images})
endfunction()
