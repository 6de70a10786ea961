// The note selector's items and binding.
#include "editor/widgets/NoteCombo.h"

#include <cmath>

// The parameter's report selects the item without notification; otherwise onChange would write the
// same value back.
NoteCombo::NoteCombo (juce::RangedAudioParameter& parameter, int lowestNote, int highestNote)
    : attachment (parameter, [this] (float v) { setSelectedId ((int) std::round (v) + 1, juce::dontSendNotification); })
{
    for (int n = lowestNote; n <= highestNote; ++n)
    {
        const auto name = juce::MidiMessage::getMidiNoteName (n, true, true, 4);
        if (name.isNotEmpty())
            addItem (name, n + 1);
    }
    onChange = [this]
    {
        // Id 0 means no selection and must not be written as note -1.
        const int id = getSelectedId();
        if (id >= 1)
            attachment.setValueAsCompleteGesture ((float) (id - 1));
    };
    // Comes after the items are added, because an id can only be selected once its item exists.
    attachment.sendInitialUpdate();
}

NoteCombo::~NoteCombo() = default;
