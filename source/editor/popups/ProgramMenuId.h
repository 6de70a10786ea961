// The result ids of the program menu and the store menu.
#pragma once

enum ProgramMenuId
{
    // 1..512: select program slot id - 1
    programSlotFirst = 1,
    programSlotLast = 512,
    programStoreCurrent = 20001,
    programRename = 20002,
    programInit = 20003,
    programDelete = 20004,
    programShowFolder = 20005,
    programPresetInfo = 20006,
    // 30001..30512: store into slot id - 30001
    programStoreAsFirst = 30001,
    programStoreAsLast = 30512,
    // 40001..40400: song id - 40001
    programSongFirst = 40001,
    programSongLast = 40400,
    programAddSong = 40500,
    programEditSongs = 40501,
    programSongMode = 40502,
    programNoSongs = -1,
    // Bundle presets: preset number n is programPresetFirst + n, above every other id
    // however many presets there are.
    programPresetFirst = 50000
};
