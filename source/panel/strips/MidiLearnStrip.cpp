// The MIDI-learn strip.
#include "panel/strips/MidiLearnStrip.h"

#include "processor/PluginProcessor.h"

MidiLearnStrip::MidiLearnStrip (CorradoProcessor& p) : processor (p) {}

MidiLearnStrip::~MidiLearnStrip() = default;
