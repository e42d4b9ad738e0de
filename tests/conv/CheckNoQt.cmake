# Fails when the binary, or any library it loads, depends on a library matching PATTERN (default:
# any Qt library), or, when REQUIRED is given, when none matching REQUIRED is loaded (so a check
# that reads nothing cannot pass). ldd lists the whole closure, so a Qt library that came in through
# one of our own shared layers is caught too.
if(NOT PATTERN)
    set(PATTERN "libQt")
endif()
execute_process(COMMAND ldd ${BINARY} OUTPUT_VARIABLE closure RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ldd failed on ${BINARY}")
endif()
if(closure MATCHES "${PATTERN}")
    message(FATAL_ERROR "${BINARY} depends on ${PATTERN}:\n${closure}")
endif()
if(REQUIRED AND NOT closure MATCHES "${REQUIRED}")
    message(FATAL_ERROR "${BINARY} does not load ${REQUIRED}:\n${closure}")
endif()
