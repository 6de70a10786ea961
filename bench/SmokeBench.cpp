/*
 * Times processBlock on one prepared processor, with the same buffers reused across iterations.
 */
#include <benchmark/benchmark.h>
#include "processor/PluginProcessor.h"

static void BM_ProcessorSilence (benchmark::State& state)
{
    CorradoProcessor p;
    // The 256 here matches the buffer's length below.
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (auto _ : state)
        p.processBlock (buffer, midi);
}
BENCHMARK (BM_ProcessorSilence);
