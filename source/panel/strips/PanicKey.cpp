// The panic key.
#include "panel/strips/PanicKey.h"

#include "processor/PluginProcessor.h"

PanicKey::PanicKey (CorradoProcessor& p) : processor (p) {}

PanicKey::~PanicKey() = default;
