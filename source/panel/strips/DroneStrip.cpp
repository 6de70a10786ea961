// The drone-pad strip.
#include "panel/strips/DroneStrip.h"

#include "processor/PluginProcessor.h"

DroneStrip::DroneStrip (CorradoProcessor& p) : processor (p) {}

DroneStrip::~DroneStrip() = default;
