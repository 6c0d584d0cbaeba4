# Runs make-pictures into a scratch folder and checks that every picture it writes is
# the one in resources/, as a picture: see pictures_compare.h for what may differ.
#   cmake -DTOOL=<make-pictures> -DCOMPARE=<pictures-compare> -DSOURCE=<resources dir>
#         -DSCRATCH=<dir> -P pictures_match.cmake
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${TOOL}" "${SCRATCH}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "make-pictures failed: ${rc}")
endif()
execute_process(COMMAND "${COMPARE}" "${SCRATCH}" "${SOURCE}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "resources/ differs from what make-pictures draws")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
