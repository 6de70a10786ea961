// Marks on every bound slider where the active morph would take its parameter.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CorradoProcessor;

// Walks the root's descendants and sets each slider's "morphT" (the parameter named by
// its "paramId"): the target of the source being recorded, else of the first source that
// has one, else -1. Repaints a slider whose mark moved by more than 0.0001.
void updateMorphMarks (juce::Component& root, CorradoProcessor& processor);
