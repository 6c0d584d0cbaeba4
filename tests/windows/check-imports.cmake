# Fails unless the program imports only DLLs that come with every Windows, so that the
# program runs from its zip with nothing installed: the C++ runtime, threads and GCC's
# own support are linked in (-static), never taken from a DLL beside it.
# cmake -DOBJDUMP=<mingw objdump> -DEXE=<program> -P check-imports.cmake
cmake_minimum_required(VERSION 3.25)
set(system_dlls
    advapi32.dll comctl32.dll gdi32.dll gdiplus.dll kernel32.dll msvcrt.dll ole32.dll oleacc.dll
    oleaut32.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll)
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not read ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
if(NOT imports)
    message(FATAL_ERROR "${EXE} imports nothing: not a program objdump reads")
endif()
set(foreign "")
foreach(line IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST system_dlls)
        list(APPEND foreign ${dll})
    endif()
endforeach()
if(foreign)
    message(FATAL_ERROR "${EXE} imports DLLs that Windows does not bring: ${foreign}")
endif()
list(LENGTH imports count)
message(STATUS "${EXE}: ${count} system DLLs")
