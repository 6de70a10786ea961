# Installs the built plug-in and app into fresh prefixes, as a musician's
# `cmake --install` would, and looks for them where a host and a shell look.
# -DBUILD_DIR=<the build folder> -DWORK_DIR=<a scratch folder, emptied first>
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/home")

# The folder a VST3 host on this machine searches inside a bundle.
execute_process(COMMAND uname -m OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)

function(install_into prefix)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "HOME=${WORK_DIR}/home"
                            ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                    RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
    if(failed)
        message(FATAL_ERROR "cmake --install into ${prefix} failed:\n${log}")
    endif()
endfunction()

function(expect_binary file magic what)
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "${what} is not at ${file}")
    endif()
    file(READ "${file}" head LIMIT 4 HEX)
    if(NOT head STREQUAL "${magic}")
        message(FATAL_ERROR "${what} at ${file} is no program for this system (starts ${head})")
    endif()
endfunction()

function(expect_runnable file)
    execute_process(COMMAND test -x "${file}" RESULT_VARIABLE notRunnable)
    if(notRunnable)
        message(FATAL_ERROR "${file} may not be run")
    endif()
endfunction()

set(elf 7f454c46)

# A system-wide install: the bundle under the prefix's lib/vst3, the app in its bin.
set(system "${WORK_DIR}/usr")
install_into("${system}")
expect_binary("${system}/lib/vst3/Tavolin.vst3/Contents/${arch}-linux/Tavolin.so" ${elf} "The plug-in")
expect_binary("${system}/bin/Tavolin" ${elf} "The Standalone app")
expect_runnable("${system}/bin/Tavolin")

# A user's own install into ~/.local: the bundle in ~/.vst3, where hosts look for a
# user's plug-ins, the app in ~/.local/bin.
install_into("${WORK_DIR}/home/.local")
expect_binary("${WORK_DIR}/home/.vst3/Tavolin.vst3/Contents/${arch}-linux/Tavolin.so" ${elf} "The user's plug-in")
expect_binary("${WORK_DIR}/home/.local/bin/Tavolin" ${elf} "The user's Standalone app")
if(EXISTS "${WORK_DIR}/home/.local/lib/vst3")
    message(FATAL_ERROR "A user's install put the plug-in under ~/.local/lib/vst3, where hosts do not look")
endif()
