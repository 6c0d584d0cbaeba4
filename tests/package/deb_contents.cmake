# Builds the Debian package into OUT with cpack and checks it with dpkg-deb, and with
# lintian where that is installed.
# cmake -DCPACK=... -DCONFIG=<build>/CPackConfig.cmake -DOUT=<folder> -DVERSION=<x.y>
#       -DAPP_ID=<launcher entry id> -DSOURCE=<source folder>
#       -DRUNTIME_PACKAGES=<package,...> -P deb_contents.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")
macro(fail message)
    string(APPEND failures "  ${message}\n")
endmacro()

# "key=value" into `key` and `value`.
macro(split_pair pair key value)
    string(FIND "${pair}" "=" at)
    string(SUBSTRING "${pair}" 0 ${at} ${key})
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${pair}" ${at} -1 ${value})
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
    split_pair("${pair}" field want)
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
# and translations: the runtime package list) and what dpkg-shlibdeps finds for the
# binary's libraries. Nothing that only the tests or benchmarks link.
run(depends dpkg-deb --field "${deb}" Depends)
string(STRIP "${depends}" depends)
string(REGEX REPLACE " *\\([^)]*\\)" "" names "${depends}")
string(REGEX REPLACE " *[,|] *" ";" names "${names}")
string(REPLACE "," ";" runtime_packages "${RUNTIME_PACKAGES}")
if(NOT runtime_packages)
    fail("no runtime packages given: the list was read as empty")
endif()
foreach(want ${runtime_packages} libqt6widgets6 libqt6gui6 libqt6core6 liburing2 libstdc++6 libc6)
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
# entry, its icons, its metainfo, its manual page and the copyright file and changelog
# that Debian policy asks for, in /usr, and nothing else.
set(expected
    "-rwxr-xr-x root/root ./usr/bin/quillet"
    "-rw-r--r-- root/root ./usr/share/applications/${APP_ID}.desktop"
    "-rw-r--r-- root/root ./usr/share/doc/quillet/changelog.gz"
    "-rw-r--r-- root/root ./usr/share/doc/quillet/copyright"
    "-rw-r--r-- root/root ./usr/share/icons/hicolor/16x16/apps/${APP_ID}.png"
    "-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/${APP_ID}.png"
    "-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/${APP_ID}.png"
    "-rw-r--r-- root/root ./usr/share/man/man1/quillet.1.gz"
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

# What follows reads the files above.
if(failures)
    message(FATAL_ERROR "${deb}:\n${failures}")
endif()

# The copyright file in the machine-readable format: every file under the licence of
# LICENSE, held by LICENSE's holder, with the licence's text (indented, a blank line as
# a lone dot).
file(READ "${SOURCE}/LICENSE" licence)
string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])" ignored "${licence}")
set(holder "${CMAKE_MATCH_1}")
set(licence_text "${CMAKE_MATCH_2}")
file(READ "${OUT}/tree/usr/share/doc/quillet/copyright" copyright)
if(NOT copyright MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
    fail("copyright: not in the machine-readable format")
endif()
if(NOT copyright MATCHES "\n\nFiles: \\*\nCopyright: ${holder}\nLicense: Expat\n")
    fail("copyright: no 'Files: *' paragraph with '${holder}' under Expat")
endif()
# A line of only white space would end the paragraph.
if(copyright MATCHES "\n\nLicense: Expat\n(( [^\n]*[^ \n][^\n]*\n)+)")
    string(REPLACE "\n .\n" "\n\n" text "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "(^|\n) " "\\1" text "${text}")
    string(STRIP "${text}" text)
    if(NOT text STREQUAL licence_text)
        fail("copyright: the text of Expat is not the one in LICENSE")
    endif()
else()
    fail("copyright: no paragraph with the text of Expat")
endif()

# The changelog and the manual page: the files in the sources, compressed with gzip -9n
# (the best compression, no name and no time in the header, so the package can be
# rebuilt byte for byte).
foreach(pair "usr/share/doc/quillet/changelog.gz=resources/linux/changelog"
             "usr/share/man/man1/quillet.1.gz=resources/linux/quillet.1")
    split_pair("${pair}" packed source)
    # ID1 ID2 CM FLG, MTIME, XFL: deflate, no flags (so no name), no time, best compression.
    file(READ "${OUT}/tree/${packed}" header LIMIT 9 HEX)
    if(NOT header STREQUAL "1f8b08000000000002")
        fail("${packed}: not made by gzip -9n (header ${header})")
    endif()
    get_filename_component(name "${source}" NAME)
    run(text gzip --decompress --stdout "${OUT}/tree/${packed}")
    file(WRITE "${OUT}/${name}" "${text}")
    file(READ "${SOURCE}/${source}" want)
    if(NOT text STREQUAL want)
        fail("${packed}: not ${source}")
    endif()
endforeach()

# The changelog's latest entry is this version of this package.
foreach(pair "Source=quillet" "Version=${VERSION}")
    split_pair("${pair}" field want)
    run(got dpkg-parsechangelog --file "${OUT}/changelog" --show-field ${field})
    string(STRIP "${got}" got)
    if(NOT got STREQUAL want)
        fail("changelog: ${field} '${got}', expected '${want}'")
    endif()
endforeach()

# The manual page is the program's in section 1, with the one-line description under
# NAME that whatis and apropos read.
file(READ "${OUT}/quillet.1" page)
if(NOT page MATCHES "^\\.TH QUILLET 1 ")
    fail("quillet.1: the title is not QUILLET in section 1")
endif()
if(NOT page MATCHES "\n\\.SH NAME\nquillet \\\\- [^\n]+\n")
    fail("quillet.1: under NAME, no line of the name, a dash and what it does")
endif()

# Debian's own check of the package. Any error or warning fails; notes for information
# do not.
find_program(LINTIAN lintian)
if(LINTIAN)
    execute_process(COMMAND "${LINTIAN}" --fail-on error,warning "${deb}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        fail("lintian (${rc}):\n${text}${err}")
    endif()
    set(lintian_said ", lintian finds no error or warning")
else()
    set(lintian_said "; lintian is not installed (tools/install-deps test installs it)")
endif()

if(failures)
    message(FATAL_ERROR "${deb}:\n${failures}")
endif()
list(LENGTH found count)
message(STATUS "${deb}: control fields, Depends, the ${count} files, the copyright file, the changelog and the "
               "manual page as expected${lintian_said}")
