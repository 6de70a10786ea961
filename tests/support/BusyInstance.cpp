// Instances with every thread of theirs at work.
#include "support/BusyInstance.h"

#include "processor/LoadFixtures.h"
#include "processor/SettingsFile.h"
#include "processor/UserFolder.h"
#include "support/OtherWriter.h"
#include "support/PadFiles.h"

namespace testsupport
{
BusyLibrary::BusyLibrary()
{
    const auto user = tvlpaths::userFolder();
    piano = loadtest::writePiano (user.getChildFile ("Pianos").getChildFile ("Busy Grand.npno"), loadtest::slowPiano());
    sample = loadtest::writeFile (user.getChildFile ("Samples").getChildFile ("Busy Pad.nsmp"),
                                  loadtest::sampleImage ("Busy Pad", 8, 48000));

    extraFolder = user.getChildFile ("More Sounds");
    for (int i = 0; i < 400; ++i)
        extraFolder.getChildFile ("Set " + juce::String (i)).getChildFile ("Inner").createDirectory();
    loadtest::writePiano (extraFolder.getChildFile ("Set 7").getChildFile ("Small.npno"));

    pads = user.getChildFile ("Busy Pads");
    pads.createDirectory();
    for (const char* name : { "C", "E", "G" })
        writeSinePad (pads.getChildFile (juce::String (name) + ".wav"), 48000.0, 96000, 220.0, 0.3f);
}

void setBusy (CorradoProcessor& p, const BusyLibrary& library, int turn)
{
    // A changed list of folders: the next look starts a walk of them, and the change is
    // a save waiting for its delay.
    p.settings->setValue ("soundFolders", turn % 2 == 0 ? library.extraFolder.getFullPathName() : juce::String());
    p.knownPianos();
    p.knownSamples();
    if (turn % 4 == 1)
    {
        // A save that found the lock held elsewhere: the writer thread takes it on its
        // next try, about when the instance goes.
        const OtherWriter other (tvlsettings::file().getParentDirectory());
        p.settings->save();
    }

    p.dronePad.setFolder (library.pads);
    p.dronePad.start();
    p.dronePad.playKey (turn % 3 == 0 ? 0 : (turn % 3 == 1 ? 4 : 7), 0.5f);

    p.startPianoLoad (library.piano, turn % 2, false);
    p.startSampleLoad (library.sample, turn % 3, false);
}

} // namespace testsupport
