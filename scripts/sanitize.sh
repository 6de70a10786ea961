#!/usr/bin/env bash
# Builds the processor tests with the thread sanitizer in a build folder of their own
# and runs the sound hand-over tests under it: loader-side publishing, the timer's
# freeing and the audio thread's installs and switches running at the same time; host
# automation on its own thread beside morph recording and MIDI learn; and the loaders,
# program switches, song list and host state (a restore off the message thread
# included), the sound lists walked and checked on their own thread (callers that
# join a walk under way, walks of one kind asked during a walk of the other, clocks the
# tests move), and the settings file's writer thread beside the window's saves. The
# panel's strips and the front panel's refresh, painting and keys run
# beside audio blocks on a second thread
# under the same sanitizer, and instances made, played, automated, saved and deleted
# over and over with their threads at work (the long form of the life test). Then, with
# the address and undefined-behaviour sanitizers,
# the same loaders and programs, the whole processor played at every host block length and rate (so that a
# write past a work buffer fails), a settings file with an empty list among its keys, the file readers, the window tests on a virtual
# display (the window opened and closed in every skin, switched between skins, and
# closed while a call-out, a menu and a message box of it, or any of its popups, are
# open), the front panel under a rewritten song list, and the life test's long form, in
# process and through the built VST3 module.
# Exits non-zero when a test fails, the thread sanitizer reports a race, or the others
# report a memory error, a leak or undefined behaviour.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVOLIN_SANITIZE=thread -DTAVOLIN_BENCH=OFF
cmake --build build-tsan -j"$jobs" --target processor_tests panel_tests editor_tests

# Rounds of the life test's long form (two instances a round).
life_rounds="${LIFE_ROUNDS:-100}"
# What the suppressions file lets pass, and why, is written there.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
mkdir -p build-tsan/test-home/tsan
# The tests that work in a child process (the sound-list test that drops the superuser's
# rights, the damaged files read and saved under a size limit or without rights) run in
# the plain build only: the thread sanitizer does not let a child start threads (a
# settings file's writer among them) once the tests before it have started theirs.
HOME="$PWD/build-tsan/test-home/tsan" \
    build-tsan/tests/processor_tests --gtest_filter='CorradoProcessorHandover.*:CorradoProcessorTimer.AutomationOnAnotherThread*:CorradoProcessorLoaders.*:CorradoProcessorPrograms.*:CorradoProcessorState.*:SongStore.*:SoundLists.*:SoundListStamps.*:SoundListGuards.*:UnreadableFiles.*:-SoundListStamps.ChangesThatMoveOnlyTheChangeTimeAreSeenOnWholeSecondStamps:UnreadableFiles.ACopyCutShortIsNoCopyAndTheFileIsNotWrittenOver:UnreadableFiles.ADamagedFileThatCannotBeCopiedIsNotWrittenOver'
# The settings file's writer thread beside the window's thread (the tests that fork stay
# out: the sanitizer cannot follow a child).
HOME="$PWD/build-tsan/test-home/tsan" \
    build-tsan/tests/processor_tests --gtest_filter='SettingsSaves.*:SettingsFile.*:KeptCopies.*:KeptCopiesAtOnce.*:-SettingsSaves.AFolderThatCannotBeRead*:KeptCopies.TheCopyTakesTheFilesOwnerAndGroup:KeptCopiesAtOnce.EightProcessesOpeningOneDamagedFileAreEachToldOfTheOneCopy'
HOME="$PWD/build-tsan/test-home/tsan" \
    xvfb-run -a -s "-screen 0 1920x1080x24" build-tsan/tests/panel_tests --gtest_filter='PanelThreads.*:VavovPanelThreads.AudioBlocks*'
HOME="$PWD/build-tsan/test-home/tsan" TAVOLIN_LIFE_ROUNDS="$((life_rounds / 4))" \
    xvfb-run -a -s "-screen 0 1920x1080x24" build-tsan/tests/editor_tests --gtest_filter='InstanceLife.*'

# Known leaks inside the decoder libraries on damaged files (see the file).
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:${LSAN_OPTIONS:-}"
# The build stops at the first report of undefined behaviour; this names where.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVOLIN_SANITIZE=address,undefined -DTAVOLIN_BENCH=OFF
cmake --build build-asan -j"$jobs" --target processor_tests files_tests editor_tests panel_tests vst3_host_tests

mkdir -p build-asan/test-home/asan
HOME="$PWD/build-asan/test-home/asan" ASAN_OPTIONS="detect_leaks=1:halt_on_error=1" \
    build-asan/tests/processor_tests --gtest_filter='CorradoProcessorLoaders.*:CorradoProcessorPrograms.*:CorradoProcessorState.*:SongStore.*:SoundLists.*:UnreadableFiles.*:*ProcessorBlockSweep.*:ProcessorBlockLengths.*:SettingsFile.AnEmptyListAmongOtherKeysIsNoList'
HOME="$PWD/build-asan/test-home/asan" ASAN_OPTIONS="detect_leaks=1:halt_on_error=1" \
    build-asan/tests/files_tests
# Windows opened for real on a virtual display, and closed with their pop-ups still open.
# The tests that type through the display server's test extension run in the plain build
# only: slowed down this much, now and then a key sent to the window never reaches it.
HOME="$PWD/build-asan/test-home/asan" ASAN_OPTIONS="detect_leaks=1:halt_on_error=1" \
    xvfb-run -a -s "-screen 0 1920x1080x24" \
    build-asan/tests/editor_tests --gtest_filter='-EditorKeys.*:StandaloneWindow.*:InstanceLife.*'
HOME="$PWD/build-asan/test-home/asan" ASAN_OPTIONS="detect_leaks=1:halt_on_error=1" TAVOLIN_LIFE_ROUNDS="$life_rounds" \
    xvfb-run -a -s "-screen 0 1920x1080x24" build-asan/tests/editor_tests --gtest_filter='InstanceLife.*'
# The same life through the built module, its own message thread beside the host's.
HOME="$PWD/build-asan/test-home/asan" ASAN_OPTIONS="detect_leaks=1:halt_on_error=1" TAVOLIN_LIFE_ROUNDS="$life_rounds" \
    xvfb-run -a -s "-screen 0 1920x1080x24" build-asan/tests/vst3_host_tests_artefacts/Release/vst3_host_tests \
    --gtest_filter='Vst3Life.*'
# The panel indexing a song list another process rewrites, and a morph menu answering a
# panel that is gone.
HOME="$PWD/build-asan/test-home/asan" ASAN_OPTIONS="detect_leaks=1:halt_on_error=1" \
    xvfb-run -a -s "-screen 0 1920x1080x24" build-asan/tests/panel_tests \
    --gtest_filter='VavovPanelThreads.SongListRewrittenBehindThePanel:VavovPanelKeys.MorphMenuClearsAndIgnoresAGonePanel:VavovPanelWindow.*'
