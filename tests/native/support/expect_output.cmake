# cmake -DPROGRAM=<program> -DEXPECTED=<text> [-DEMULATOR=<command>] -P expect_output.cmake
# Runs the program (under the emulator, if one is given) and fails unless it
# exits with 0 having written exactly EXPECTED on standard output. Its standard
# error passes through.
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" OUTPUT_VARIABLE output RESULT_VARIABLE result)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} ended with ${result}; its output:\n${output}")
endif()
if(NOT output STREQUAL EXPECTED)
  message(FATAL_ERROR "${PROGRAM} wrote\n${output}\ninstead of\n${EXPECTED}")
endif()
