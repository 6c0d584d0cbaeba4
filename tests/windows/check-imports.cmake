# Fails unless the program imports exactly the functions its pinned list names, each
# from a DLL that comes with every Windows. So the program runs from its zip with
# nothing installed (the C++ runtime, threads and GCC's own support are linked in,
# -static), and a new import is a decision someone reviews: a function taken by name
# must be one that every Windows 10 and 11 exports under that name.
#
# cmake -DOBJDUMP=<mingw objdump> -DEXE=<program> -DLIST=<pinned list> [-DUPDATE=ON]
#       -P check-imports.cmake
# UPDATE=ON writes the list from the program instead of checking it; the build's
# target windows_imports_update does that for its own program and list.
cmake_minimum_required(VERSION 3.25)
set(system_dlls
    advapi32.dll comctl32.dll gdi32.dll gdiplus.dll kernel32.dll msvcrt.dll ole32.dll oleacc.dll
    oleaut32.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll)
# Names a system DLL does not export on every Windows, whatever the list says:
# comctl32 5.82 (what a program without a common-controls-6 manifest gets) exports its
# subclass functions by ordinal, and not by name everywhere.
set(never_by_name
    "comctl32.dll SetWindowSubclass" "comctl32.dll RemoveWindowSubclass" "comctl32.dll DefSubclassProc")

execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not read ${EXE}")
endif()

# objdump -p: each DLL's block starts "DLL Name: X" and lists one import a line,
# "<vma> <hint> <name>" by name or "<thunk> <ordinal> <none>" by ordinal, up to a
# blank line. A DLL may have more than one block (one per import library).
string(REPLACE ";" "\\;" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")
set(imports "")
set(dlls "")
set(dll "")
foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*DLL Name: *([^ \t]+)")
        string(TOLOWER "${CMAKE_MATCH_1}" dll)
        list(APPEND dlls ${dll})
    elseif(line MATCHES "^[ \t]*$")
        set(dll "")
    elseif(dll AND line MATCHES "^\t8[0-9a-fA-F]*([0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F])\t.* <none>$")
        # The ordinal flag's thunk, whose low 16 bits are the ordinal (the column after
        # it is hex on one target and decimal on the other).
        math(EXPR ordinal "0x${CMAKE_MATCH_1}")
        list(APPEND imports "${dll} @${ordinal}")
    elseif(dll AND line MATCHES "^\t[0-9a-fA-F]+\t +[0-9]+ +([^ \t]+)$")
        list(APPEND imports "${dll} ${CMAKE_MATCH_1}")
    endif()
endforeach()
if(NOT imports)
    message(FATAL_ERROR "${EXE} imports nothing: not a program objdump reads")
endif()
list(REMOVE_DUPLICATES dlls)
list(REMOVE_DUPLICATES imports)
list(SORT imports)

set(foreign "")
foreach(dll IN LISTS dlls)
    if(NOT dll IN_LIST system_dlls)
        list(APPEND foreign ${dll})
    endif()
endforeach()
if(foreign)
    message(FATAL_ERROR "${EXE} imports DLLs that Windows does not bring: ${foreign}")
endif()
set(forbidden "")
foreach(entry IN LISTS never_by_name)
    if(entry IN_LIST imports)
        list(APPEND forbidden "${entry}")
    endif()
endforeach()
if(forbidden)
    list(JOIN forbidden "\n  " forbidden)
    message(FATAL_ERROR "${EXE} imports by name what Windows exports by ordinal only:\n  ${forbidden}")
endif()

if(UPDATE)
    string(JOIN "\n" text
        "# The functions quillet.exe imports, one \"dll function\" a line; \"dll @N\" is an"
        "# import by ordinal N. windows_imports_test and windows_zip_test fail when the"
        "# program imports anything else or less. Review each new import: a function by"
        "# name must be one every Windows 10 and 11 exports under that name. Regenerate"
        "# after a build: cmake --build <build folder> --target windows_imports_update"
        ${imports} "")
    file(WRITE ${LIST} "${text}")
    list(LENGTH imports count)
    message(STATUS "${LIST}: ${count} imports")
    return()
endif()

if(NOT EXISTS "${LIST}")
    message(FATAL_ERROR "no pinned import list ${LIST}")
endif()
file(STRINGS ${LIST} pinned REGEX "^[^#]")
set(added "")
foreach(entry IN LISTS imports)
    if(NOT entry IN_LIST pinned)
        list(APPEND added "+ ${entry}")
    endif()
endforeach()
set(gone "")
foreach(entry IN LISTS pinned)
    if(NOT entry IN_LIST imports)
        list(APPEND gone "- ${entry}")
    endif()
endforeach()
if(added OR gone)
    set(diff ${added} ${gone})
    list(JOIN diff "\n  " diff)
    message(FATAL_ERROR "${EXE} does not import what ${LIST} names:\n  ${diff}\n"
        "If the change is meant, review each new import (a function by name must be one "
        "every Windows 10 and 11 exports under that name), then update the list: "
        "cmake --build <build folder> --target windows_imports_update")
endif()
list(LENGTH imports count)
list(LENGTH dlls dll_count)
message(STATUS "${EXE}: ${count} imports from ${dll_count} system DLLs, as pinned")
