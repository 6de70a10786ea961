// The address of a stored program: bank, page and slot.
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>

// The address of a stored program: 8 banks x 8 pages x 8 slots. The flat index
// bank * 64 + page * 8 + slot (0..511) is what the host state and the song list store.
struct ProgramLocation
{
    int bank = 0; // 0..7, shown as "A".."H"
    int page = 0; // 0..7, shown as 1..8
    int slot = 0; // 0..7, shown as 1..8

    int flatIndex() const { return bank * 64 + page * 8 + slot; }

    // Clamps the index to 0..511 first.
    static ProgramLocation fromFlatIndex (int index)
    {
        index = std::clamp (index, 0, 511);
        return { index >> 6, (index >> 3) & 7, index & 7 };
    }

    // "C:58" for bank 2, page 4, slot 7.
    juce::String label() const
    {
        return juce::String::charToString ((juce::juce_wchar) ('A' + bank)) + ":"
             + juce::String (page + 1) + juce::String (slot + 1);
    }

    bool operator== (const ProgramLocation& other) const
    {
        return bank == other.bank && page == other.page && slot == other.slot;
    }
    bool operator!= (const ProgramLocation& other) const { return ! (*this == other); }
};
