// Writes each input to a file with a bundle's extension, lists its entries and maps
// every one of them through the bundle's path.
#include "files/Bundles.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // One folder per fuzzing process, removed when the process exits.
    static const struct Scratch
    {
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("tavolin-bundles-fuzz", {}, false);
        Scratch() { folder.createDirectory(); }
        ~Scratch() { folder.deleteRecursively(); }
    } scratch;
    const auto& folder = scratch.folder;
    static std::int64_t stamp = 1000000;

    const auto bundle = folder.getChildFile ("Input.nbundle");
    if (! bundle.replaceWithData (data, size))
        return 0;

    // A new modification time for every input, so the directory cache reads each one.
    bundle.setLastModificationTime (juce::Time (stamp += 1000));

    for (const auto& entry : bundles::entries (bundle))
    {
        const auto view = bundles::map (juce::File (bundle.getFullPathName() + "/" + entry.name));
        volatile std::uint8_t sink = 0;
        if (! view.empty())
            sink = view.data[0] ^ view.data[view.size - 1];
        (void) sink;
    }

    bundles::exists (juce::File (bundle.getFullPathName() + "/missing"));
    bundles::map (bundle);
    return 0;
}
