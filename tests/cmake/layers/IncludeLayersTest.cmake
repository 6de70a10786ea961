# Runs the include-layer check over small source trees written here and fails when it
# passes a tree with an include that runs up, names the wrong files, or rejects a
# tree that keeps the order.
#
#     cmake -DCHECK=<check script> -DWORK_DIR=<scratch folder> -P IncludeLayersTest.cmake

cmake_minimum_required(VERSION 3.22)

set(_failures "")

# One tree per case. Each further argument is "<path in source/>::<one line>"; lines
# for the same path go into that file in order, and a path with nothing after "::" is
# an empty file (an empty line when the file has lines already). A path marked with a leading "!" holds an include that runs up: the
# check must fail and name it with its line; a tree without a mark must pass, and a
# file without a mark is never named.
function(check_tree what)
    string(MAKE_C_IDENTIFIER "${what}" id)
    set(tree "${WORK_DIR}/${id}/source")
    file(REMOVE_RECURSE "${WORK_DIR}/${id}")
    file(MAKE_DIRECTORY "${tree}")
    set(wanted "")
    set(clean "")
    set(lineOf "")
    foreach(spec IN LISTS ARGN)
        if(NOT spec MATCHES "^(!?)([^:]+)::(.*)$")
            message(FATAL_ERROR "${what}: malformed case '${spec}'")
        endif()
        set(bad "${CMAKE_MATCH_1}")
        set(path "${CMAKE_MATCH_2}")
        set(line "${CMAKE_MATCH_3}")
        string(MAKE_C_IDENTIFIER "${path}" key)
        if(NOT DEFINED count_${key} AND line STREQUAL "")
            set(count_${key} 0)
            file(WRITE "${tree}/${path}" "")
        else()
            if(NOT DEFINED count_${key})
                set(count_${key} 0)
                file(WRITE "${tree}/${path}" "")
            endif()
            file(APPEND "${tree}/${path}" "${line}\n")
            math(EXPR count_${key} "${count_${key}} + 1")
        endif()
        if(bad AND count_${key} EQUAL 0)
            # A file that is wrong for where it lies, not for a line of it.
            list(APPEND wanted "source/${path}:")
        elseif(bad)
            list(APPEND wanted "source/${path}:${count_${key}}:")
        else()
            list(APPEND clean "source/${path}:")
        endif()
    endforeach()

    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(said "${out}${err}")
    set(problems "")
    if(wanted AND rc EQUAL 0)
        list(APPEND problems "the check passed")
    elseif(NOT wanted AND NOT rc EQUAL 0)
        list(APPEND problems "the check failed")
    endif()
    foreach(name IN LISTS wanted)
        string(FIND "${said}" "${name}" at)
        if(at EQUAL -1)
            list(APPEND problems "it did not name ${name}")
        endif()
    endforeach()
    foreach(name IN LISTS clean)
        string(FIND "${said}" "${name}" at)
        if(NOT at EQUAL -1)
            # A file with one bad line among good ones is named for that line only.
            set(alsoBad FALSE)
            foreach(w IN LISTS wanted)
                string(FIND "${w}" "${name}" prefix)
                if(prefix EQUAL 0)
                    set(alsoBad TRUE)
                endif()
            endforeach()
            if(NOT alsoBad)
                list(APPEND problems "it named ${name}, which keeps the order")
            endif()
        endif()
    endforeach()
    if(problems)
        list(JOIN problems ", " problems)
        set(_failures "${_failures}\n  ${what}: ${problems}\n${said}" PARENT_SCOPE)
    endif()
endfunction()

check_tree("the processor reaching into the NS4 import"
    [[!processor/PluginProcessor.h::#include "ns4/BundlePresets.h"]]
    [[ns4/BundlePresets.h::#include "files/BundleListing.h"]])
check_tree("the NS4 import reading the parameter table"
    [[ns4/Ns4Translate.cpp::#include "processor/Parameters.h"]]
    [[ns4/Ns4Translate.cpp::#include "engines/synth/SynthEngine.h"]]
    [[ns4/Ns4Translate.cpp::#include "files/Bundles.h"]])
check_tree("the panel reaching into the editor"
    [[panel/stage/VavovPanelPaint.cpp::#include "panel/stage/VavovPanel.h"]]
    [[panel/stage/VavovPanelPaint.cpp::]]
    [[!panel/stage/VavovPanelPaint.cpp::#include "editor/screens/SectionScreen.h"]]
    [[panel/stage/VavovPanelPaint.cpp::#include "processor/PluginProcessor.h"]])
check_tree("the panel and the NS4 import apart"
    [[!panel/Menu.cpp::#include "ns4/BundlePresets.h"]]
    [[!ns4/Look.cpp::#include <panel/hw/HwLook.h>]])
check_tree("a lower folder reaching up in either include form"
    [[!engines/piano/PianoEngine.cpp::#include "processor/Parameters.h"]]
    [[!files/Bundles.cpp::#include <engines/dsp/Biquad.h>]]
    [[!files/NpnoFile.cpp::  #  include "processor/UserFolder.h"]]
    [[!processor/Audio.cpp::#include "editor/CorradoEditor.h" // for the window]])
check_tree("the editor reaching every folder below it"
    [[editor/CorradoEditor.cpp::#include "panel/screens/SectionScreen.h"]]
    [[editor/CorradoEditor.cpp::#include "ns4/BundlePresets.h"]]
    [[editor/CorradoEditor.cpp::#include "processor/PluginProcessor.h"]]
    [[editor/CorradoEditor.cpp::#include "engines/synth/SynthEngine.h"]]
    [[editor/CorradoEditor.cpp::#include "files/Bundles.h"]])
check_tree("includes found beside the including file"
    [[panel/stage/VavovLayout.h::]]
    [[panel/stage/VavovPanel.cpp::#include "VavovLayout.h"]]
    [[editor/screens/SectionScreen.h::]]
    [[!panel/stage/VavovPanelKeys.cpp::#include "../../editor/screens/SectionScreen.h"]])
check_tree("framework headers and lines that only mention an include"
    [[files/Bundles.cpp::#include <juce_core/juce_core.h>]]
    [[files/Bundles.cpp::#include "juce_audio_basics/juce_audio_basics.h"]]
    [[files/Bundles.cpp::// #include "editor/CorradoEditor.h" would reach the window]]
    [[files/Bundles.cpp::const char* example = "#include \"processor/Parameters.h\""]]
    [[files/make_tables.py::#include "editor/CorradoEditor.h"]])
check_tree("a file outside every folder of the order"
    [[!Loose.cpp::]]
    [[!gui/Window.cpp::]]
    [[files/Bundles.cpp::]])

if(_failures)
    message(FATAL_ERROR "The include-layer check went wrong:${_failures}")
endif()
