// Sets a parameter in its own units (a choice by index, a switch by 0 or 1), as host automation would.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
inline void setPlain (juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

// False, and nothing set, when the tree has no parameter of that id.
inline bool setPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (tree.getParameter (id));
    if (parameter == nullptr)
        return false;
    setPlain (*parameter, value);
    return true;
}
} // namespace testsupport
