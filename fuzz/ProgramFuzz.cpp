// Reads any input as a stored program file, lists the store, and recalls the program.
#include "FuzzHome.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramStore.h"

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

    if (! fuzzhome::writeInput (ProgramStore::fileFor ({ 0, 0, 0 }), data, size))
        return 0;
    ProgramStore::names();
    processor->selectProgram ({ 0, 0, 0 });
    processor->cancelDeferred();
    return 0;
}
