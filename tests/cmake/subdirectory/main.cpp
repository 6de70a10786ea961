// A program of another project that makes the instrument's processor.
#include "processor/PluginProcessor.h"

int main()
{
    CorradoProcessor processor;
    return processor.getName() == "Tavolin" ? 0 : 1;
}
