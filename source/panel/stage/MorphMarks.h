// Marks on every bound slider where the active morph would take its parameter.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CorradoProcessor;

// Walks the root's descendants (not the root) and sets each slider's "morphT" from the
// parameter its "paramId" names: the target of the source being recorded, else the first
// target of the wheel, aftertouch and pedal, else -1 (also for an id that is no
// parameter). A slider without a mark gets one; a mark is rewritten and repainted only
// when it moved by more than 1e-4. Message thread.
void updateMorphMarks (juce::Component& root, CorradoProcessor& processor);
