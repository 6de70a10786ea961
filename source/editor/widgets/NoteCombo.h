// A combo box of MIDI notes by name that edits a note-valued parameter.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Note n is item id n + 1 (id 0: nothing selected); names use sharps, middle C (60) is
// "C4". Bound once for its life. Message thread only.
class NoteCombo : public juce::ComboBox
{
public:
    NoteCombo (juce::RangedAudioParameter& parameter, int lowestNote, int highestNote);
    ~NoteCombo() override;

    juce::ParameterAttachment attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteCombo)
};
