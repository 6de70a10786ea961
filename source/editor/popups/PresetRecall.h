// Recalling a bundle preset as the current program: its morphs in this instrument's form,
// and the box that tells how faithfully it came over.
#pragma once

#include "editor/popups/MenuContext.h"
#include "processor/PluginProcessor.h"

#include <juce_core/juce_core.h>

// Replaces a translated program's "NS4MORPHS" (targets in parameter units) by the
// "MORPHS" element the processor reads (normalised targets). Morphs on switches and
// selectors cannot be morphed here: they are counted in a line added to `notes`. A
// program without "NS4MORPHS" is left as it is.
void convertNs4Morphs (juce::XmlElement& program, const CorradoProcessor& processor, juce::StringArray& notes);

// The preset information message for what was not found and what was not carried over.
juce::String presetInfoMessage (const juce::StringArray& missing, const juce::StringArray& notes);

// Shows the information box about the bundle preset in use.
void showPresetInfo (const MenuContext& context);
