# cmake -DIMAGE=... -DMCBDUMP=... -DMCBASM=... -DWORK=... -P RoundTrip.cmake
# Disassembles an image, assembles the text again and fails unless the bytes are the same.
execute_process(COMMAND ${MCBDUMP} ${IMAGE} -o ${WORK}.mcbs RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mcbdump failed on ${IMAGE}")
endif()
execute_process(COMMAND ${MCBASM} ${WORK}.mcbs -o ${WORK}.mcb RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mcbasm failed on the disassembly of ${IMAGE} (${WORK}.mcbs)")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${IMAGE} ${WORK}.mcb RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${IMAGE} does not survive mcbdump and mcbasm unchanged (see ${WORK}.mcbs)")
endif()
