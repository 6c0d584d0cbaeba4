# Writes the resource script of quillet.exe from the resources the Linux build compiles
# in, so both programs carry the same templates, texts and pictures from one source.
# Run by the build: cmake -DRESOURCE_DIR=... -DFILES=a,b,... -DMANIFEST=... -DLICENSE=...
#   -DVERSION=1.2.3 -DOUTPUT=quillet.rc -P make-rc.cmake
#
# FILES are paths under RESOURCE_DIR, <TYPE>/<id>[.<ext>]: DIALOG holds the text
# templates (the format is described in platform/user/dialog_template.h), STRING one
# text each, ICON, BITMAP and PNG the pictures. windres reads the script as UTF-8.
cmake_minimum_required(VERSION 3.25)

foreach(var RESOURCE_DIR FILES MANIFEST LICENSE VERSION OUTPUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "make-rc: ${var} is not set")
    endif()
endforeach()
string(REPLACE "," ";" FILES "${FILES}")

# Characters that CMake lists treat specially stand in for themselves as these until
# the text is written out.
string(ASCII 1 SEMI)
string(ASCII 2 OPEN)
string(ASCII 3 CLOSE)

# The text as an rc string: "" for a quote, C escapes for the backslash and controls.
function(rc_string out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\"\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\r" "\\r" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# A template string's escapes (\" \\ \n \r \t; any other character stands for itself)
# resolved into the plain text.
function(unescape out text)
    set(plain "")
    while(NOT text STREQUAL "")
        string(FIND "${text}" "\\" at)
        if(at EQUAL -1)
            string(APPEND plain "${text}")
            break()
        endif()
        string(SUBSTRING "${text}" 0 ${at} before)
        math(EXPR next "${at} + 1")
        string(SUBSTRING "${text}" ${next} 1 escaped)
        math(EXPR next "${next} + 1")
        string(SUBSTRING "${text}" ${next} -1 text)
        if(escaped STREQUAL "n")
            set(escaped "\n")
        elseif(escaped STREQUAL "r")
            set(escaped "\r")
        elseif(escaped STREQUAL "t")
            set(escaped "\t")
        endif()
        string(APPEND plain "${before}${escaped}")
    endwhile()
    set(${out} "${plain}" PARENT_SCOPE)
endfunction()

# A template number (decimal or 0x hexadecimal) as a decimal. A leading zero would
# read as octal to the layer's parser and as decimal here, so it is refused.
function(template_number out word where)
    if(NOT word MATCHES "^-?(0|[1-9][0-9]*|0[xX][0-9a-fA-F]+)$")
        message(FATAL_ERROR "${where}: '${word}' is not a number")
    endif()
    math(EXPR value "${word}")
    set(${out} ${value} PARENT_SCOPE)
endfunction()

function(hex out value)
    math(EXPR value "${value}" OUTPUT_FORMAT HEXADECIMAL)
    set(${out} ${value} PARENT_SCOPE)
endfunction()

# The words of a template line up to a comment: "Q<text>" for a quoted string (escapes
# resolved), "W<word>" for a bare word.
function(split_words out line where)
    set(words "")
    while(TRUE)
        string(REGEX REPLACE "^[ \t]+" "" line "${line}")
        if(line STREQUAL "" OR line MATCHES "^#")
            break()
        endif()
        if(line MATCHES "^\"(([^\"\\\\]|\\\\.)*)\"")
            string(LENGTH "${CMAKE_MATCH_0}" taken)
            unescape(text "${CMAKE_MATCH_1}")
            list(APPEND words "Q${text}")
        elseif(line MATCHES "^\"")
            message(FATAL_ERROR "${where}: unterminated string")
        else()
            string(REGEX MATCH "^[^ \t]+" word "${line}")
            string(LENGTH "${word}" taken)
            list(APPEND words "W${word}")
        endif()
        string(SUBSTRING "${line}" ${taken} -1 line)
    endwhile()
    set(${out} "${words}" PARENT_SCOPE)
endfunction()

# rc's CONTROL statement turns these class names into the system's class atoms, as the
# platform's own resource compiler does; other names stay strings.
set(CLASS_ATOMS button 0x80 edit 0x81 static 0x82 listbox 0x83 scrollbar 0x84 combobox 0x85)

# A DIALOGEX statement from the text template `file` with resource id `id`.
function(dialog_statement out file id)
    file(READ "${file}" text)
    string(REPLACE ";" "${SEMI}" text "${text}")
    string(REPLACE "[" "${OPEN}" text "${text}")
    string(REPLACE "]" "${CLOSE}" text "${text}")
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(style 0)
    set(exstyle 0)
    set(rect "0, 0, 0, 0")
    set(font "")
    set(caption "")
    set(controls "")
    set(n 0)
    foreach(line IN LISTS lines)
        math(EXPR n "${n} + 1")
        set(where "${file}:${n}")
        split_words(words "${line}" "${where}")
        list(LENGTH words count)
        if(count EQUAL 0)
            continue()
        endif()
        list(GET words 0 key)
        # Strings keep their "Q", since a list cannot hold an empty element.
        set(numbers "")
        set(strings "")
        foreach(word IN LISTS words)
            if(word MATCHES "^Q")
                list(APPEND strings "${word}")
            elseif(NOT word STREQUAL key)
                string(SUBSTRING "${word}" 1 -1 word)
                template_number(value "${word}" "${where}")
                list(APPEND numbers ${value})
            endif()
        endforeach()
        list(LENGTH numbers nnum)
        list(LENGTH strings nstr)
        if(key STREQUAL "WSTYLE" AND nnum EQUAL 1 AND nstr EQUAL 0)
            set(style ${numbers})
        elseif(key STREQUAL "WEXSTYLE" AND nnum EQUAL 1 AND nstr EQUAL 0)
            set(exstyle ${numbers})
        elseif(key STREQUAL "WRECT" AND nnum EQUAL 4 AND nstr EQUAL 0)
            list(JOIN numbers ", " rect)
        elseif(key STREQUAL "WFONT" AND nnum EQUAL 4 AND nstr EQUAL 1)
            list(GET numbers 0 points)
            list(GET numbers 1 weight)
            list(GET numbers 2 italic)
            list(GET numbers 3 charset)
            string(SUBSTRING "${strings}" 1 -1 face)
            rc_string(face "${face}")
            if(NOT points EQUAL 0)
                set(font "FONT ${points}, ${face}, ${weight}, ${italic}, ${charset}\n")
            endif()
        elseif(key STREQUAL "WCAPTION" AND nnum EQUAL 0 AND nstr EQUAL 1)
            string(SUBSTRING "${strings}" 1 -1 caption)
        elseif(key STREQUAL "WCONTROL" AND nnum EQUAL 7 AND nstr EQUAL 2)
            list(GET strings 0 class)
            list(GET strings 1 ctext)
            string(SUBSTRING "${class}" 1 -1 class)
            string(SUBSTRING "${ctext}" 1 -1 ctext)
            list(GET numbers 0 cid)
            list(GET numbers 1 x)
            list(GET numbers 2 y)
            list(GET numbers 3 cx)
            list(GET numbers 4 cy)
            list(GET numbers 5 cstyle)
            list(GET numbers 6 cexstyle)
            string(TOLOWER "${class}" lower)
            list(FIND CLASS_ATOMS "${lower}" at)
            if(at EQUAL -1)
                rc_string(class "${class}")
            else()
                math(EXPR at "${at} + 1")
                list(GET CLASS_ATOMS ${at} class)
            endif()
            rc_string(ctext "${ctext}")
            # rc gives every control WS_CHILD | WS_VISIBLE unless told NOT to.
            math(EXPR dropped "0x50000000 & ~${cstyle}")
            hex(cstyle ${cstyle})
            if(NOT dropped EQUAL 0)
                hex(dropped ${dropped})
                string(APPEND cstyle " | NOT ${dropped}")
            endif()
            hex(cexstyle ${cexstyle})
            string(APPEND controls
                "    CONTROL ${ctext}, ${cid}, ${class}, ${cstyle}, ${x}, ${y}, ${cx}, ${cy}, ${cexstyle}\n")
        else()
            message(FATAL_ERROR "${where}: not a template line")
        endif()
    endforeach()
    # rc adds WS_CAPTION to any dialog with a caption, and nothing can take it off again.
    set(caption_line "")
    if(NOT caption STREQUAL "")
        math(EXPR has_caption "${style} & 0x00C00000")
        if(NOT has_caption EQUAL 0x00C00000)
            message(FATAL_ERROR "${file}: a caption without WS_CAPTION cannot be put in a resource script")
        endif()
        rc_string(caption_line "${caption}")
        set(caption_line "CAPTION ${caption_line}\n")
    endif()
    hex(style ${style})
    hex(exstyle ${exstyle})
    set(${out} "${id} DIALOGEX ${rect}\nSTYLE ${style}\nEXSTYLE ${exstyle}\n${caption_line}${font}BEGIN\n${controls}END\n"
        PARENT_SCOPE)
endfunction()

set(dialogs "")
set(strings "")
set(pictures "")
foreach(file IN LISTS FILES)
    if(NOT file MATCHES "^([A-Z]+)/([0-9]+)(\\.[a-z]+)?$")
        message(FATAL_ERROR "make-rc: '${file}' is not <TYPE>/<id>[.ext]")
    endif()
    set(type ${CMAKE_MATCH_1})
    set(id ${CMAKE_MATCH_2})
    set(path "${RESOURCE_DIR}/${file}")
    if(type STREQUAL "DIALOG")
        dialog_statement(statement "${path}" ${id})
        string(APPEND dialogs "${statement}\n")
    elseif(type STREQUAL "STRING")
        file(READ "${path}" text)
        string(REGEX REPLACE "[\r\n]+$" "" text "${text}")
        rc_string(text "${text}")
        string(APPEND strings "    ${id}, ${text}\n")
    elseif(type MATCHES "^(ICON|BITMAP|PNG)$")
        # A custom type named in the script becomes a type known by that name.
        rc_string(path "${path}")
        string(APPEND pictures "${id} ${type} ${path}\n")
    else()
        message(FATAL_ERROR "make-rc: no resource type ${type}")
    endif()
endforeach()

# The version resource: what Windows shows in the file's properties. The copyright is
# the licence's own line.
file(STRINGS "${LICENSE}" copyright REGEX "^Copyright " LIMIT_COUNT 1)
if(copyright STREQUAL "")
    message(FATAL_ERROR "make-rc: no copyright line in ${LICENSE}")
endif()
rc_string(copyright "${copyright}")
string(REPLACE "." ";" parts "${VERSION}.0.0.0")
list(SUBLIST parts 0 4 parts)
list(JOIN parts ", " binary_version)

rc_string(manifest "${MANIFEST}")
set(rc "// Generated by resources/windows/make-rc.cmake from the files it names; edit those.
#pragma code_page(65001)

${dialogs}STRINGTABLE
BEGIN
${strings}END

${pictures}
// The manifest the program is started with (RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID).
1 24 ${manifest}

1 VERSIONINFO
FILEVERSION ${binary_version}
PRODUCTVERSION ${binary_version}
FILEFLAGSMASK 0x3F
FILEFLAGS 0x0
FILEOS 0x40004
FILETYPE 0x1
FILESUBTYPE 0x0
BEGIN
    BLOCK \"StringFileInfo\"
    BEGIN
        BLOCK \"040904B0\"
        BEGIN
            VALUE \"CompanyName\", \"Quillet developers\"
            VALUE \"FileDescription\", \"Quillet\"
            VALUE \"FileVersion\", \"${VERSION}\"
            VALUE \"InternalName\", \"quillet\"
            VALUE \"LegalCopyright\", ${copyright}
            VALUE \"OriginalFilename\", \"quillet.exe\"
            VALUE \"ProductName\", \"Quillet\"
            VALUE \"ProductVersion\", \"${VERSION}\"
        END
    END
    BLOCK \"VarFileInfo\"
    BEGIN
        VALUE \"Translation\", 0x409, 1200
    END
END
")
string(REPLACE "${SEMI}" ";" rc "${rc}")
string(REPLACE "${OPEN}" "[" rc "${rc}")
string(REPLACE "${CLOSE}" "]" rc "${rc}")
file(WRITE "${OUTPUT}" "${rc}")
