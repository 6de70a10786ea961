// The transpose strip.
#include "panel/strips/TransposeStrip.h"

#include "processor/PluginProcessor.h"

TransposeStrip::TransposeStrip (CorradoProcessor& p) : processor (p) {}

TransposeStrip::~TransposeStrip() = default;
