// Painting components into images and writing them as PNGs.
#include "support/ComponentImage.h"

#include <cstdlib>

namespace testsupport
{
juce::Image renderComponent (juce::Component& component, float scale)
{
    // A component without a size still yields an image of one pixel: 0 * scale rounds to 0 and is
    // raised to 1.
    const int w = juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale));
    const int h = juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale));
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    {
        // The context ends with this block, so the drawing is finished before the image is
        // returned.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        // True ignores the component's own alpha, so a faded component is painted at full
        // strength.
        component.paintEntireComponent (g, true);
    }
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // The stream opens an existing file at its end, so an old PNG left here would stay in front of
    // the new one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    juce::PNGImageFormat png;
    // Buffered bytes may reach the disk only at the flush, so the status is read after it.
    return png.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

bool near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The limit is inclusive: with tolerance 6, 206 matches 200 and 207 does not. Alpha counts
    // too, so transparent black is not near opaque black.
    return std::abs ((int) actual.getRed() - (int) expected.getRed()) <= tolerance
        && std::abs ((int) actual.getGreen() - (int) expected.getGreen()) <= tolerance
        && std::abs ((int) actual.getBlue() - (int) expected.getBlue()) <= tolerance
        && std::abs ((int) actual.getAlpha() - (int) expected.getAlpha()) <= tolerance;
}
} // namespace testsupport
