// The LED list: grid layout, clicks, binding and drawing.
#include "panel/hw/HwLedList.h"

#include "panel/hw/Fonts.h"
#include "panel/hw/HwLook.h"

// Lays out labelled LEDs in a grid, turns a click into an item index and lights LEDs from the
// selection or from a per-item test. Clicks and painting share cellOf, so what is drawn is what
// can be hit. Binding to a parameter fills the getIndex and setIndex hooks, which callers can also
// supply themselves. Painting packs the lit states into a mask that serves as part of the sprite's
// key.
hw::LedList::LedList (const juce::StringArray& itemLabels, int columnCount, bool lightPlate)
    : ledColour (ledRed), items (itemLabels), columns (juce::jmax (1, columnCount)), onLight (lightPlate)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

hw::LedList::~LedList() = default;

juce::Rectangle<int> hw::LedList::cellOf (int i) const
{
    const int c = juce::jmax (1, columns);
    // Rounds up, so 7 items in 3 columns take (7 + 2) / 3 = 3 rows. An empty list would give 0 and
    // divide by zero below, hence the minimum of one.
    int rows = (items.size() + c - 1) / c;
    if (rows < 2)
        rows = 1;
    // Whole-pixel cells can leave a remainder at the right and bottom edges; a click there selects
    // nothing.
    const int cw = getWidth() / c, ch = getHeight() / rows;
    return { cw * (i % c), ch * (i / c), cw, ch };
}

void hw::LedList::bind (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    // Unbound first: an id the tree lacks leaves the list showing and setting nothing.
    attachment.reset();
    getIndex = nullptr;
    setIndex = nullptr;
    auto* param = tree.getParameter (id);
    if (param == nullptr)
    {
        selected = 0;
        repaint();
        return;
    }
    attachment = std::make_unique<juce::ParameterAttachment> (*param, [this] (float v)
    {
        selected = juce::roundToInt (v);
        repaint();
    });
    // Runs the callback at once, so the selection is current before the hooks below expose it.
    attachment->sendInitialUpdate();
    getIndex = [this] { return selected; };
    setIndex = [this] (int item)
    {
        if (attachment != nullptr)
            attachment->setValueAsCompleteGesture ((float) item);
    };
}

void hw::LedList::mouseDown (const juce::MouseEvent& e)
{
    if (items.isEmpty())
        return;
    const auto at = e.getPosition();
    for (int i = 0; i < items.size(); ++i)
        if (cellOf (i).contains (at))
        {
            if (setIndex)
            {
                setIndex (i);
                // Needed for hooks supplied from outside, whose state can change without the
                // attachment's callback asking for a repaint.
                repaint();
            }
            return;
        }
}

std::uint64_t hw::LedList::litMask() const
{
    // No item has index -1, so without a selection hook the LEDs stay dark unless isLit lights
    // them.
    const int sel = getIndex ? getIndex() : -1;
    std::uint64_t lit = 0;
    for (int i = 0; i < juce::jmin (items.size(), maskItems); ++i)
        if (litAt (i, sel))
            lit |= std::uint64_t (1) << i;
    return lit;
}

void hw::LedList::paint (juce::Graphics& g)
{
    // A list too long for the lit mask is drawn straight each time.
    if (items.size() > maskItems)
    {
        draw (g, getIndex ? getIndex() : -1, std::nullopt);
        return;
    }
    const auto lit = litMask();
    // Editing the labels alone leaves the mask unchanged; the new revision is what makes the key
    // differ.
    if (items != drawnItems)
    {
        drawnItems = items;
        ++itemsRevision;
    }
    sprite.paint (g, *this, std::make_tuple (lit, itemsRevision, columns, onLight, ledColour.getARGB()),
                  [this, lit] (juce::Graphics& target) { draw (target, -1, lit); });
}

void hw::LedList::draw (juce::Graphics& g, int sel, std::optional<std::uint64_t> mask) const
{
    for (int i = 0; i < items.size(); ++i)
    {
        const auto cell = cellOf (i);
        // The shift stays below 64 because paint passes a mask only for lists of at most
        // maskItems.
        const bool lit = mask ? ((*mask >> i) & 1u) != 0 : litAt (i, sel);
        drawLed (g, { (float) cell.getX() + 4.5f, (float) (cell.getY() + cell.getHeight() / 2) }, lit, ledColour, onLight, 3.0f);
        g.setColour (onLight ? printDark : printLight);
        g.setFont (fonts::covering (labelFont (8.0f), items[i]));
        g.drawFittedText (items[i], { cell.getX() + 11, cell.getY(), juce::jmax (cell.getWidth() - 11, 0), cell.getHeight() },
                          juce::Justification::centredLeft, 1, 0.7f);
    }
}
