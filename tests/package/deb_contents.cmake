# Builds the Debian package into OUT with cpack and checks it with dpkg-deb.
# cmake -DCPACK=... -DCONFIG=<build>/CPackConfig.cmake -DOUT=<folder> -DVERSION=<x.y>
#       -DAPP_ID=<launcher entry id> -P deb_contents.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")
macro(fail message)
    string(APPEND failures "  ${message}\n")
endmacro()

function(run out)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed (${rc}):\n${text}${err}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

run(arch dpkg --print-architecture)
string(STRIP "${arch}" arch)

file(REMOVE_RECURSE "${OUT}")
run(log "${CPACK}" -G DEB --config "${CONFIG}" -B "${OUT}")
set(deb "${OUT}/quillet_${VERSION}_${arch}.deb")
if(NOT EXISTS "${deb}")
    file(GLOB made "${OUT}/*.deb")
    message(FATAL_ERROR "no ${deb}; cpack made: ${made}\n${log}")
endif()

# Control fields that must read exactly so.
foreach(pair "Package=quillet" "Version=${VERSION}" "Architecture=${arch}" "Section=utils")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 field)
    list(GET pair 1 want)
    run(got dpkg-deb --field "${deb}" ${field})
    string(STRIP "${got}" got)
    if(NOT got STREQUAL want)
        fail("${field}: '${got}', expected '${want}'")
    endif()
endforeach()
run(maintainer dpkg-deb --field "${deb}" Maintainer)
if(NOT maintainer MATCHES "<[^>@]+@[^>]+>")
    fail("Maintainer has no address: '${maintainer}'")
endif()

# Depends, by package name: what the program loads by name (fonts, Qt's Wayland plugin
# and translations) and what dpkg-shlibdeps finds for the binary's libraries. Nothing
# that only the tests or benchmarks link.
run(depends dpkg-deb --field "${deb}" Depends)
string(STRIP "${depends}" depends)
string(REGEX REPLACE " *\\([^)]*\\)" "" names "${depends}")
string(REGEX REPLACE " *[,|] *" ";" names "${names}")
foreach(want fonts-liberation2 fonts-wqy-microhei qt6-wayland qt6-translations-l10n
             libqt6widgets6 libqt6gui6 libqt6core6 liburing2 libstdc++6 libc6)
    if(NOT want IN_LIST names)
        fail("Depends lacks ${want}: ${depends}")
    endif()
endforeach()
foreach(unwanted libssl3 libgtest-dev libbenchmark1debian libbenchmark1 libqt6test6)
    if(unwanted IN_LIST names)
        fail("Depends has ${unwanted}, which the program does not use: ${depends}")
    endif()
endforeach()

# Every entry that is not a folder, with its mode and owner: the program, its launcher
# entry, its icons and its metainfo in /usr, and nothing else.
set(expected
    "-rwxr-xr-x root/root ./usr/bin/quillet"
    "-rw-r--r-- root/root ./usr/share/applications/${APP_ID}.desktop"
    "-rw-r--r-- root/root ./usr/share/icons/hicolor/16x16/apps/${APP_ID}.png"
    "-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/${APP_ID}.png"
    "-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/${APP_ID}.png"
    "-rw-r--r-- root/root ./usr/share/metainfo/${APP_ID}.metainfo.xml")
run(listing dpkg-deb --contents "${deb}")
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" listing "${listing}")
set(found "")
foreach(line IN LISTS listing)
    # mode owner size date time path
    if(NOT line MATCHES "^([^ ]+) +([^ ]+) +[0-9]+ +[^ ]+ +[^ ]+ +(.+)$")
        fail("unreadable line of dpkg-deb --contents: ${line}")
        continue()
    endif()
    set(entry "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3}")
    if(NOT entry MATCHES "^d")
        list(APPEND found "${entry}")
    endif()
endforeach()
foreach(entry IN LISTS expected)
    if(NOT entry IN_LIST found)
        fail("missing or wrong mode/owner: ${entry}")
    endif()
endforeach()
foreach(entry IN LISTS found)
    if(NOT entry IN_LIST expected)
        fail("not expected in the package: ${entry}")
    endif()
endforeach()

# The program goes in stripped: its debugging information would be most of the package.
file(MAKE_DIRECTORY "${OUT}/tree")
run(ignored dpkg-deb --extract "${deb}" "${OUT}/tree")
run(sections readelf --section-headers "${OUT}/tree/usr/bin/quillet")
if(sections MATCHES "\\.debug_info")
    fail("usr/bin/quillet still has its debugging information")
endif()

if(failures)
    message(FATAL_ERROR "${deb}:\n${failures}")
endif()
list(LENGTH found count)
message(STATUS "${deb}: control fields, Depends and the ${count} files as expected")
