// Benchmarks of NS4 image decoding and of the bundle-preset listing, resolution and loading.
#include <benchmark/benchmark.h>

#include "ns4/Ns4Program.h"
#include "ns4/Ns4Tables.h"
#include "support/Ns4ImageWriter.h"

#include <random>
#include <vector>

// NS4 programs: decoding one image and reading every field instance by name, with
// its text, as the import and the dump tool do. "images/s" is the goal's unit.
namespace
{
std::vector<std::vector<std::uint8_t>> randomImages (int count)
{
    // The fixed seed yields the same images in every run, so results stay comparable.
    std::mt19937 random (7);
    std::vector<std::vector<std::uint8_t>> images;
    for (int n = 0; n < count; ++n)
    {
        testsupport::Ns4ImageWriter w;
        // Bytes 0 to 47 stay as the writer set them; only what follows is random, cut to the low
        // eight bits.
        for (size_t b = 48; b < w.bytes.size(); ++b)
            w.bytes[b] = (std::uint8_t) random();
        images.push_back (w.bytes);
    }
    return images;
}

void decodeAndReadEveryField (benchmark::State& state)
{
    const auto images = randomImages (64);
    size_t next = 0;
    std::int64_t reads = 0;
    for (auto _ : state)
    {
        // Cycles through the 64 images made before timing: iteration 64 is back at image 0.
        const auto& image = images[next++ % images.size()];
        const ns4::Program program (image.data(), image.size());
        for (const auto& f : ns4gen::fields)
            for (int k = 0; k < f.instances; ++k)
            {
                auto t = program.text (f.section, f.name, k);
                benchmark::DoNotOptimize (t);
                benchmark::DoNotOptimize (program.raw (f.section, f.name, k));
                // Counts a field instance once, although both its text and its raw value are read.
                ++reads;
            }
    }
    state.counters["images/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["fields/image"] = (double) reads / (double) state.iterations();
}
BENCHMARK (decodeAndReadEveryField)->Unit (benchmark::kMicrosecond);
} // namespace

// Bundle presets (times per call in the goal's units): a sound folder of 20 bundles
// with 200 programs each, listed cold
// (every bundle directory read again), with warm bundle directories, and through the
// program menu's cached listing; one program's sounds resolved cold (the whole bundle
// translated) and from the resolution cache; and one preset loaded.
#include "ns4/BundlePresets.h"
#include "support/TempHome.h"
#include "support/ZipWriter.h"

namespace
{
// Builds the bundles on disk once, with a fixed seed so their contents repeat between runs. The
// temporary folder is a member, so the paths in the two lists are only good while this object
// lives.
struct SoundFolder
{
    testsupport::TempFolder tmp;
    juce::Array<juce::File> folders;
    std::vector<juce::File> bundles;
    std::int64_t stamp = 1700000000000;

    SoundFolder()
    {
        std::mt19937 random (11);
        for (int b = 0; b < 20; ++b)
        {
            testsupport::ZipWriter zip;
            std::string meta = "<bundle>\n";
            for (int s = 0; s < 20; ++s)
            {
                // These entry names must match the dep0 and dep1 paths written into meta.xml
                // below.
                zip.add ("Pianos/Piano " + std::to_string (s) + " 1.0.npno", testsupport::ZipWriter::bytes ("p"));
                zip.add ("Samples/Sample " + std::to_string (s) + " 1.0.nsmp", testsupport::ZipWriter::bytes ("s"));
            }
            for (int n = 0; n < 200; ++n)
            {
                testsupport::Ns4ImageWriter w;
                w.set ('m', "piano section on/off", 0, 1).set ('m', "synth section on/off", 0, 1);
                w.set ('p', "layer on/off", 0, 1).set ('y', "layer on/off", 0, 1).set ('y', "samples/analog", 0, 0);
                // The modulo keeps the random index inside the table, so the ID is one the name
                // tables list.
                w.set ('p', "piano model ID/name", 0, ns4gen::pianoNames[random() % ns4gen::pianoNameCount].id);
                w.set ('y', "sample ID/name", 0, ns4gen::sampleNames[random() % ns4gen::sampleNameCount].id);
                w.set ('o', "drawbar 1", 0, random() % 9).set ('y', "filter freq", 0, random() % 128);
                const auto name = "Set " + std::to_string (n / 50) + "/Program " + std::to_string (n) + ".ns4p";
                // Fifty programs share a folder: program 120 becomes "Set 2/Program 120.ns4p".
                zip.add (name, w.bytes);
                // Program 37 depends on Piano 17 and Sample 17, so each sound is shared by ten
                // programs of its bundle.
                meta += "<file name=\"" + name + "\" depCnt=\"2\" dep0=\"Pianos/Piano " + std::to_string (n % 20)
                        + " 1.0.npno\" dep1=\"Samples/Sample " + std::to_string (n % 20) + " 1.0.nsmp\"/>\n";
            }
            // Added last because the text gains one file element per program in the loop above.
            zip.add ("meta.xml", testsupport::ZipWriter::bytes (meta + "</bundle>\n"));
            const auto file = tmp.file ("Sounds/Bank " + juce::String (b) + ".nbundle");
            file.getParentDirectory().createDirectory();
            zip.writeTo (file);
            bundles.push_back (file);
        }
        folders.add (tmp.file ("Sounds"));
    }

    // A new modification time, so every cache keyed by the file's stamp reads it again.
    void touch (const juce::File& f) { f.setLastModificationTime (juce::Time (stamp += 1000)); }
};

// Built on the first call and then shared by the benchmarks below, which call this before their
// timed loops so that writing the bundles is not measured. Stamps changed by one benchmark stay
// changed for the next.
SoundFolder& soundFolder()
{
    static SoundFolder folder;
    return folder;
}

void listBundlePresetsCold (benchmark::State& state)
{
    auto& sf = soundFolder();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Every bundle is touched, with the clock paused, so that no directory read in an earlier
        // iteration can be reused.
        for (const auto& b : sf.bundles)
            sf.touch (b);
        state.ResumeTiming();
        auto banks = bundlepresets::find (sf.folders);
        benchmark::DoNotOptimize (banks.data());
    }
}
BENCHMARK (listBundlePresetsCold)->Unit (benchmark::kMillisecond);

void listBundlePresetsWarmDirectories (benchmark::State& state)
{
    auto& sf = soundFolder();
    // An untimed listing first, so the loop finds the bundle directories already read.
    bundlepresets::find (sf.folders);
    for (auto _ : state)
    {
        auto banks = bundlepresets::find (sf.folders);
        benchmark::DoNotOptimize (banks.data());
    }
}
BENCHMARK (listBundlePresetsWarmDirectories)->Unit (benchmark::kMillisecond);

void listBundlePresetsCached (benchmark::State& state)
{
    auto& sf = soundFolder();
    // The listing and its key live here, outside the loop, because cachedFind works on the
    // caller's variables; fresh ones in each iteration would lose the cached result.
    std::vector<bundlepresets::Bank> banks;
    juce::String key;
    int time = 0;
    bundlepresets::cachedFind (banks, key, time, sf.folders);
    for (auto _ : state)
        benchmark::DoNotOptimize (bundlepresets::cachedFind (banks, key, time, sf.folders).data());
    // Takes the first bank's size for all of them, which holds because every bundle is built with
    // the same number of programs: 20 banks of 200 give 4000.
    state.counters["programs"] = (double) (banks.size() * banks.front().presets.size());
}
BENCHMARK (listBundlePresetsCached)->Unit (benchmark::kMicrosecond);

void resolveProgramSoundsCold (benchmark::State& state)
{
    auto& sf = soundFolder();
    const auto& bundle = sf.bundles.front();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Only the bundle being resolved needs a new stamp; the other 19 are not used here.
        sf.touch (bundle);
        state.ResumeTiming();
        benchmark::DoNotOptimize (bundlepresets::cachedResolve (bundle).pianos.size());
    }
}
BENCHMARK (resolveProgramSoundsCold)->Unit (benchmark::kMillisecond);

void resolveProgramSoundsCached (benchmark::State& state)
{
    auto& sf = soundFolder();
    const auto& bundle = sf.bundles.front();
    // Fills the resolution cache before timing starts, and keeps a copy of the result for the
    // counter below.
    const auto resolved = bundlepresets::cachedResolve (bundle);
    for (auto _ : state)
        benchmark::DoNotOptimize (bundlepresets::cachedResolve (bundle).pianos.size());
    state.counters["resolved"] = (double) (resolved.pianos.size() + resolved.samples.size());
}
BENCHMARK (resolveProgramSoundsCached)->Unit (benchmark::kMicrosecond);

void loadBundlePresetCached (benchmark::State& state)
{
    auto& sf = soundFolder();
    // Lists a single bundle by passing the file itself instead of its folder. The preset below is
    // a reference into this list, so the list must outlive the loop.
    const auto banks = bundlepresets::find ({ sf.bundles.front() });
    const auto& preset = banks.front().presets[17];
    const juce::Array<juce::File> none;
    // One load outside the timing, so that the first-time work is not part of the measured calls.
    bundlepresets::load (preset, none, none);
    for (auto _ : state)
        benchmark::DoNotOptimize (bundlepresets::load (preset, none, none).program.get());
}
BENCHMARK (loadBundlePresetCached)->Unit (benchmark::kMicrosecond);
} // namespace
