# Fails when a file of source/ includes a file of a folder above its own.
#
#     cmake -DSOURCE_DIR=<the source folder> -P scripts/check-include-layers.cmake
#
# The folders of source/ stand in layers, and each may include only itself and the
# folders below it:
#
#     editor      -> panel, ns4, processor, engines, files
#     panel       -> processor, engines, files
#     ns4         -> processor, engines, files
#     processor   -> engines, files
#     engines     -> files
#     files       -> nothing but itself
#
# ns4 stands on the processor, beside the panel: it reads the parameter table and the
# processor's files, and nothing below it (processor, engines, files) includes it; the
# panel and ns4 never include each other; only the editor includes both. Every file
# of source/ lies in one of these folders. tests/, bench/, tools/ and fuzz/ are not
# checked: they may include anything.
#
# An include counts for the folder of the file it names: a quoted include is looked up
# beside the including file first, as the compiler does, then from SOURCE_DIR; one
# that names no folder of source/ (the framework, the system) is not judged.

cmake_minimum_required(VERSION 3.22)

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "SOURCE_DIR must name the source folder (it is '${SOURCE_DIR}')")
endif()
cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE)
# A trailing slash would leave the folder without a name to show.
string(REGEX REPLACE "/+$" "" SOURCE_DIR "${SOURCE_DIR}")

set(_layers files engines processor ns4 panel editor)
set(_below_files "")
set(_below_engines files)
set(_below_processor engines files)
set(_below_ns4 processor engines files)
set(_below_panel processor engines files)
set(_below_editor panel ns4 processor engines files)

# The first folder of a path relative to SOURCE_DIR, or empty when it lies outside.
function(_top_folder path out)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE rel)
    set(top "")
    if(NOT rel MATCHES "^\\.\\./" AND NOT rel STREQUAL ".." AND rel MATCHES "^([^/]+)/")
        set(top "${CMAKE_MATCH_1}")
    endif()
    set(${out} "${top}" PARENT_SCOPE)
endfunction()

cmake_path(GET SOURCE_DIR FILENAME _shown)
file(GLOB_RECURSE _files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
list(SORT _files)

set(_problems "")
set(_checked 0)
foreach(rel IN LISTS _files)
    if(NOT rel MATCHES "\\.(h|hh|hpp|hxx|c|cc|cpp|cxx|inl|ipp|mm)$")
        continue()
    endif()
    set(shownFile "${_shown}/${rel}")
    set(layer "")
    if(rel MATCHES "^([^/]+)/")
        set(layer "${CMAKE_MATCH_1}")
    endif()
    if(NOT layer IN_LIST _layers)
        list(JOIN _layers ", " folders)
        list(APPEND _problems "${shownFile}: lies in none of the folders ${folders}")
        continue()
    endif()
    math(EXPR _checked "${_checked} + 1")
    set(allowed ${layer} ${_below_${layer}})
    cmake_path(GET rel PARENT_PATH relDir)
    set(dir "${SOURCE_DIR}/${relDir}")

    file(READ "${SOURCE_DIR}/${rel}" content)
    if(NOT content MATCHES "#[ \t]*include")
        continue()
    endif()
    # One list element per line: characters that CMake lists treat specially go first.
    string(REGEX REPLACE "[][;\\\\]" "_" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
            continue()
        endif()
        set(open "${CMAKE_MATCH_1}")
        set(named "${CMAKE_MATCH_2}")
        set(target "")
        if(open STREQUAL "\"")
            cmake_path(ABSOLUTE_PATH named BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE beside)
            if(EXISTS "${beside}" AND NOT IS_DIRECTORY "${beside}")
                set(target "${beside}")
            endif()
        endif()
        if(NOT target)
            cmake_path(ABSOLUTE_PATH named BASE_DIRECTORY "${SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE target)
        endif()
        _top_folder("${target}" top)
        if(NOT top IN_LIST _layers OR top IN_LIST allowed)
            continue()
        endif()
        if(open STREQUAL "\"")
            set(shownInclude "\"${named}\"")
        else()
            set(shownInclude "<${named}>")
        endif()
        list(JOIN allowed ", " mayReach)
        list(APPEND _problems
             "${shownFile}:${number}: includes ${shownInclude} of ${top}/, but ${layer}/ may include only ${mayReach}")
    endforeach()
endforeach()

if(_problems)
    list(LENGTH _problems count)
    foreach(problem IN LISTS _problems)
        message("${problem}")
    endforeach()
    message(FATAL_ERROR "${count} include(s) or file(s) break the layer order of ${SOURCE_DIR}: "
                        "each folder may include only itself and the folders below it "
                        "(editor -> panel, ns4 -> processor -> engines -> files; panel and ns4 apart).")
endif()
message(STATUS "${_checked} files of ${SOURCE_DIR}: every include points down the layers")
