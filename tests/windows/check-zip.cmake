# `cpack -G ZIP` makes the portable zip that a Windows user downloads: the program, its
# licence and its read-me in a folder named after the package, nothing else; the text
# files with Windows line ends, the program still importing only its pinned system
# functions once stripped.
# cmake -DCPACK=<cpack> -DBUILD=<build folder> -DNAME=<package file name> -DOBJDUMP=...
#       -DCHECK_IMPORTS=<check-imports.cmake> -DIMPORTS_LIST=<pinned list> -P check-zip.cmake
cmake_minimum_required(VERSION 3.25)
set(out ${BUILD}/zip-test)
file(REMOVE_RECURSE ${out})
execute_process(COMMAND ${CPACK} -G ZIP -B ${out} WORKING_DIRECTORY ${BUILD}
                OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
if(failed OR NOT EXISTS ${out}/${NAME}.zip)
    message(FATAL_ERROR "cpack made no ${NAME}.zip:\n${log}")
endif()
file(ARCHIVE_EXTRACT INPUT ${out}/${NAME}.zip DESTINATION ${out}/unpacked)
file(GLOB_RECURSE entries RELATIVE ${out}/unpacked ${out}/unpacked/*)
list(SORT entries)
set(want ${NAME}/LICENSE.txt ${NAME}/README.txt ${NAME}/quillet.exe)
if(NOT entries STREQUAL want)
    message(FATAL_ERROR "the zip holds\n  ${entries}\nnot\n  ${want}")
endif()
foreach(text LICENSE.txt README.txt)
    file(READ ${out}/unpacked/${NAME}/${text} content HEX)
    string(REGEX MATCHALL "0a" ends "${content}")
    string(REGEX MATCHALL "0d0a" crlf_ends "${content}")
    list(LENGTH ends n)
    list(LENGTH crlf_ends n_crlf)
    if(n EQUAL 0 OR NOT n EQUAL n_crlf)
        message(FATAL_ERROR "${text}: lines not ended CR LF")
    endif()
endforeach()
file(READ ${out}/unpacked/${NAME}/LICENSE.txt licence)
if(NOT licence MATCHES "MIT License")
    message(FATAL_ERROR "LICENSE.txt is not the licence")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DEXE=${out}/unpacked/${NAME}/quillet.exe
                        -DLIST=${IMPORTS_LIST} -P ${CHECK_IMPORTS} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "the zipped program imports other than its pinned system functions")
endif()
file(REMOVE_RECURSE ${out})
