// The organ screen: the six organ models, the focused organ layer's current one, and the
// drawbar registrations of its menu.
#include "editor/EditorScreensDetail.h"

#include "editor/screens/ScreenProviders.h"

namespace editorscreens
{
namespace
{
// Writes a whole registration to the focused organ layer, one parameter at a time, and switches
// the organ on last.
void applyRegistration (CorradoProcessor& p, const screenproviders::Registration& r)
{
    // Drawbar positions are stored as digit characters, so '8' - '0' gives 8 for the parameter; n
    // = 0 goes to db1.
    for (int n = 0; n < 9; ++n)
        setFocused (p, "db" + juce::String (n + 1), (float) (r.drawbars[n] - '0'));
    setFocused (p, "percOn", r.percOn ? 1.0f : 0.0f);
    setFocused (p, "perc3rd", r.perc3rd ? 1.0f : 0.0f);
    setFocused (p, "vibOn", r.vibOn ? 1.0f : 0.0f);
    setFocused (p, "organOn", 1.0f);
}
} // namespace

void setupOrgan (CorradoEditor& e)
{
    auto& screen = e.organScreen;
    auto& p = e.processorRef;
    screen.getItems = [&p]
    {
        // This action serves each model's item: choosing one also switches the organ on, so that a
        // pick can be heard.
        return screenproviders::organItems ([&p] (int model)
        {
            setFocused (p, "organModel", (float) model);
            setFocused (p, "organOn", 1.0f);
        });
    };
    // The model parameter holds 0..5 only.
    screen.getCurrentIndex = [&p] (const std::vector<SectionScreen::Item>&) { return (int) valueOf (p, "organModel"); };
    screen.addMenuExtras = [] (juce::PopupMenu& menu)
    {
        juce::PopupMenu sub;
        // Rows 0 to 6 get the ids 10100 to 10106, which onMenuExtra turns back into rows.
        for (int r = 0; r < 7; ++r)
            sub.addItem (firstRegistrationId + r, screenproviders::registrationText (screenproviders::registrations[r]));
        menu.addSubMenu ("Drawbar Registrations", sub, true);
    };
    screen.onMenuExtra = [&p] (int id)
    {
        // For example 10103 gives row 3. An id outside the seven rows is ignored, which also keeps
        // the table index in range.
        const int row = id - firstRegistrationId;
        if (row >= 0 && row < 7)
            applyRegistration (p, screenproviders::registrations[row]);
    };
}
} // namespace editorscreens
