// Restores any input as a host's state chunk (wrapped as the framework wraps one, and
// as it comes), lets the message thread take the restore over, and saves the state again.
#include "FuzzHome.h"
#include "processor/PluginProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzzhome::folder();
    static CorradoProcessor* processor = []
    {
        auto* p = new CorradoProcessor(); // kept for the whole run
        p->stopTimer();
        return p;
    }();

    juce::MemoryBlock chunk;
    const auto length = (juce::uint32) size;
    chunk.append ("\x56\x43\x32\x21", 4);
    chunk.append (&length, 4);
    chunk.append (data, size);
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    processor->setStateInformation (data, (int) size);
    processor->handleUpdateNowIfNeeded();

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    return 0;
}
