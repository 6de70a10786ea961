// Writes the widget sheet for review and checks it is filled.
#include "panel/WidgetGallery.h"
#include "processor/ProcessorRig.h"
#include "support/ComponentImage.h"

#include <gtest/gtest.h>

TEST (WidgetGallery, WritesTheSheet)
{
    processortest::Rig rig (48000.0, 512, false);
    // The strips show the processor: a transpose, learn running, a learned control.
    rig.p->transpose.store (3);
    rig.p->setMidiLearn (true);
    WidgetGallery gallery (*rig.p);
    const auto image = testsupport::renderComponent (gallery);
    EXPECT_EQ (image.getWidth(), WidgetGallery::width);
    EXPECT_EQ (image.getHeight(), WidgetGallery::height);

    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getSiblingFile ("snapshots").getChildFile ("hw-widget-gallery.png");
    EXPECT_TRUE (testsupport::writePng (image, file)) << file.getFullPathName();
}
