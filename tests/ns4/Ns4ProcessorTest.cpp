// Translated NS4 programs applied in the processor, with their sounds, and heard.
#include "Ns4TestImages.h"

#include "../processor/LoadFixtures.h"
#include "../processor/ProcessorRig.h"

using namespace ns4test;
using processortest::Rig;

namespace
{
// True while a recalled program still waits for its sounds. The flag is read under pathsLock, the
// lock this file also holds to read pianoPaths.
bool parked (CorradoProcessor& p)
{
    const juce::ScopedLock sl (p.pathsLock);
    return p.deferred.active;
}

// The pointer is used unchecked, and JUCE returns null for an unknown id, so a misspelt id crashes
// the test instead of failing it.
float raw (Rig& rig, const juce::String& id)
{
    return rig.p->apvts.getRawParameterValue (id)->load();
}

// Holds a chord for a while and returns the peak of the last blocks.
float playChord (Rig& rig)
{
    rig.block (64, { { 0, Rig::on (60) }, { 0, Rig::on (64) }, { 0, Rig::on (67) } });
    float peak = 0.0f;
    for (int i = 0; i < 40; ++i)
    {
        rig.block (512);
        // The first 20 blocks, 10240 samples, are left out so that only the held sound counts and
        // not its onset.
        if (i >= 20)
            peak = std::max (peak, processortest::peak (rig.buffer));
    }
    return peak;
}
} // namespace

TEST (Ns4InProcessor, ATranslatedOrganProgramAppliesAndSounds)
{
    Rig rig;
    rig.p->stopTimer();
    auto w = withSections (true, false, false);
    w.set ('o', "layer on/off", 0, 1).set ('o', "volume", 0, 127);
    setText (w, 'o', "organ model", 0, "B3");
    for (int n = 1; n <= 9; ++n)
        w.set ('o', ("drawbar " + std::to_string (n)).c_str(), 0, n <= 3 ? 8 : 0);
    w.set ('m', "organ rotary spkr on/off", 0, 1);
    auto t = translate (w, "From NS4");
    ASSERT_NE (t.program, nullptr);

    // Start from something else entirely, so the program has to change it.
    rig.soloLayer ("piano", 0);
    // The program is moved into the processor, so t.program may not be read after this call.
    rig.p->recallProgram (std::move (t.program));
    EXPECT_FALSE (parked (*rig.p)) << "no sounds to wait for";
    EXPECT_EQ (raw (rig, "organOn"), 1.0f);
    EXPECT_EQ (raw (rig, "pianoOn"), 0.0f);
    EXPECT_EQ (raw (rig, "db1"), 8.0f);
    EXPECT_EQ (raw (rig, "db4"), 0.0f);
    // Raw volume 127 reads as 0.0 dB, the value expected here.
    EXPECT_EQ (raw (rig, "organVol"), 0.0f);
    EXPECT_EQ (raw (rig, "rotOn"), 1.0f);

    rig.blocks (4);
    EXPECT_GT (playChord (rig), 0.01f);
}

TEST (Ns4InProcessor, ANamedPianoLoadsThroughTheProgramSwitch)
{
    Rig rig;
    rig.p->stopTimer();
    const auto piano = loadtest::writePiano (rig.home.folder().getChildFile ("Sounds/Felt.npno"));
    auto w = withSections (false, true, false);
    w.set ('p', "layer on/off", 0, 1).set ('p', "volume", 0, 127).set ('p', "piano model ID/name", 0, 39747024u);
    auto t = translate (w, "Piano from NS4");
    ASSERT_TRUE (t.pianos[0].used);
    ASSERT_NE (t.program, nullptr);
    // The bundle-preset loading names the file of each used sound this way.
    t.program->setAttribute ("piano", piano.getFullPathName());

    rig.p->recallProgram (std::move (t.program));
    // Loading a sound takes time, unlike the organ program above, so paths and parameters are read
    // only after the flag has cleared.
    ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! parked (*rig.p); }));
    {
        const juce::ScopedLock sl (rig.p->pathsLock);
        EXPECT_EQ (rig.p->pianoPaths[0], piano.getFullPathName());
    }
    EXPECT_EQ (raw (rig, "pianoOn"), 1.0f);
    EXPECT_EQ (raw (rig, "organOn"), 0.0f);
    rig.blocks (2);
    // An assertion here tells a piano that did not load from one that loaded but stays silent.
    ASSERT_NE (rig.active().pianoData[0], nullptr);
    rig.block (64, { { 0, Rig::on (50, 110) } });
    float peak = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        // A struck piano note decays, so no block of this loop is left out of the peak.
        rig.block (256);
        peak = std::max (peak, processortest::peak (rig.buffer));
    }
    EXPECT_GT (peak, 0.001f);
}
