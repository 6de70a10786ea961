// The searchable list of a section's sounds: search, favourites, stars and keys.
#include "panel/screens/SectionScreenDetail.h"

#include "panel/screens/SectionScreenLook.h"

#include <cmath>

namespace sectionscreen
{
using namespace screenlook;

namespace
{
// Clicks up to here in a row hit its star.
constexpr int kStarArea = 25;
} // namespace

// Carves the fixed boxes out of what an 8 px margin leaves, each capped by the space still free,
// so a tiny window gives zero sizes rather than negative ones. At 380 x 420 the inner area is 364
// x 404: search is 254 wide, then a gap of 6 and the toggle at x 268; the list runs from y 40 to
// 394, where the 18 px footer starts.
BrowserLayout browserLayout (int w, int h)
{
    const int b = juce::jmax (w - 16, 0), d = juce::jmax (h - 16, 0);
    const int t = juce::jmin (d, 26);
    const int tb = juce::jmin (b, 104);
    const int g = juce::jmin (d - t, 6);
    const int e = d - t - g;
    const int f = juce::jmin (e, 18);
    BrowserLayout l;
    l.toggle = { 8 + b - tb, 8, tb, t };
    l.search = { 8, 8, (b - tb) - juce::jmin (b - tb, 6), t };
    l.list = { 8, 8 + t + g, b, e - f };
    l.footer = { 8, 8 + d - f, b, f };
    return l;
}

// Lower case on this side pairs with the lowered query in matchingRows(), which makes the search
// ignore case.
juce::String haystackOf (const SectionScreen::Item& item) { return (item.name + " " + item.category).toLowerCase(); }

// Returns indices into items, in item order. Each token must occur somewhere in the haystack, so
// "pi gr" finds "Grand Piano", and an empty query passes everything. haystacks must run parallel
// to items, since both are read with the same index.
std::vector<int> matchingRows (const std::vector<juce::String>& haystacks, const std::vector<SectionScreen::Item>& items,
                               const juce::String& query, bool favouritesOnly, const juce::StringArray& favs)
{
    auto tokens = juce::StringArray::fromTokens (query.toLowerCase(), " \t", "");
    tokens.removeEmptyStrings (true);

    std::vector<int> result;
    for (size_t i = 0; i < items.size(); ++i)
    {
        bool pass = true;
        for (const auto& token : tokens)
        {
            if (! haystacks[i].contains (token))
            {
                pass = false;
                break;
            }
        }
        if (pass && favouritesOnly)
            pass = favs.contains (items[i].favouriteKey);
        if (pass)
            result.push_back ((int) i);
    }
    return result;
}

// Clamps instead of wrapping: with 5 rows, row 2 and step 10 gives 4. With no selection (-1), a
// step down gives 0 and a step up is also held at 0. rowCount must be at least 1, or the upper
// limit falls below the lower one.
int keyTarget (int selected, int step, int rowCount)
{
    return juce::jlimit (0, rowCount - 1, selected + step);
}

// "Samples: Strings" becomes "Strings"; a category without that marker is shown whole.
juce::String tagOf (const juce::String& category)
{
    return category.contains ("Samples: ") ? category.fromFirstOccurrenceOf ("Samples: ", false, false) : category;
}

// Gives "120 sounds" when nothing is filtered out, else for example "7 of 120".
juce::String footerCount (size_t rows, size_t itemCount)
{
    if (rows == itemCount)
        return juce::String ((juce::int64) rows) + " sounds";
    return juce::String ((juce::int64) rows) + " of " + juce::String ((juce::int64) itemCount);
}

juce::String footerHint() { return "Click: play    Star: favourite    Return: play and close"; }

SoundBrowser::SoundBrowser (SectionScreen& s, juce::Colour accentColour)
    : screen (&s), accent (accentColour), items (s.items)
{
    dismiss = [this]
    {
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    };

    // One haystack per item in the same order, built once so that a keystroke only has to search
    // them.
    haystacks.reserve (items.size());
    for (const auto& item : items)
        haystacks.push_back (haystackOf (item));

    search.setTextToShowWhenEmpty (s.searchHint, juce::Colour (dimText));
    search.setFont (juce::Font (14.0f));
    search.setColour (juce::TextEditor::backgroundColourId, juce::Colour (screenBg));
    search.setColour (juce::TextEditor::textColourId, juce::Colour (searchText));
    search.setColour (juce::TextEditor::outlineColourId, juce::Colour (edge));
    search.setColour (juce::TextEditor::focusedOutlineColourId, accent.withAlpha ((juce::uint8) 0xb2));
    search.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x59));
    search.setColour (juce::CaretComponent::caretColourId, accent);
    search.setSelectAllWhenFocused (true);
    search.onTextChange = [this] { filter(); };
    // Without a selection Return takes the first row. If no row matches, pick() finds row 0 out of
    // range, plays nothing and still closes.
    search.onReturnKey = [this]
    {
        const int selected = list.getSelectedRow();
        pick (selected < 0 ? 0 : selected, true);
    };
    search.onEscapeKey = [this] { if (dismiss) dismiss(); };
    // Key listeners are asked before the editor itself, which lets the arrow and page keys move
    // the list while the caret stays in the field.
    search.addKeyListener (this);
    addAndMakeVisible (search);

    favouritesOnly.setButtonText (favouritesText());
    favouritesOnly.setClickingTogglesState (true);
    favouritesOnly.setToggleState (false, juce::dontSendNotification);
    favouritesOnly.setColour (juce::TextButton::buttonColourId, juce::Colour (edge));
    favouritesOnly.setColour (juce::TextButton::buttonOnColourId, accent.withMultipliedBrightness (0.8f));
    favouritesOnly.setColour (juce::TextButton::textColourOffId, juce::Colour (toggleTextOff));
    favouritesOnly.setColour (juce::TextButton::textColourOnId, juce::Colour (toggleTextOn));
    favouritesOnly.setTooltip ("Show only your favourites");
    favouritesOnly.onClick = [this]
    {
        filter();
        search.grabKeyboardFocus();
    };
    addAndMakeVisible (favouritesOnly);

    list.setModel (this);
    list.setRowHeight (24);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (screenBg));
    list.setColour (juce::ListBox::outlineColourId, juce::Colour (edge));
    list.setOutlineThickness (1);
    addAndMakeVisible (list);

    setSize (380, 420);

    // The favourites have to be in place before the first filter(), which hands them to
    // matchingRows().
    if (s.getFavourites)
        favourites = s.getFavourites();
    current = s.getCurrentIndex ? s.getCurrentIndex (items) : -1;
    // With an empty query and the toggle off this lists every item and selects none, leaving the
    // selection to the loop below.
    filter();

    // current is an item index while the list wants a row, hence the search through rows. A
    // current of -1 matches nothing, and the list opens unselected.
    for (size_t r = 0; r < rows.size(); ++r)
    {
        if (rows[r] == current)
        {
            list.selectRow ((int) r);
            list.scrollToEnsureRowIsOnscreen ((int) r);
            break;
        }
    }

    startTimer (250);
    // The search field takes the keys once the call-out is on the screen. The one-shot
    // belongs to the browser, so it goes with it and never outlives it.
    focusLater.onFire = [this]
    {
        if (isShowing())
            search.grabKeyboardFocus();
    };
    focusLater.startTimer (60);
}

// Stops before calling onFire, so the callback runs once per start.
void SoundBrowser::OneShot::timerCallback()
{
    stopTimer();
    if (onFire)
        onFire();
}

// The field and the list hold plain pointers to this object as listener and model; they are
// detached here, before the members are destroyed.
SoundBrowser::~SoundBrowser()
{
    stopTimer();
    focusLater.stopTimer();
    search.removeKeyListener (this);
    list.setModel (nullptr);
}

void SoundBrowser::resized()
{
    const auto l = browserLayout (getWidth(), getHeight());
    favouritesOnly.setBounds (l.toggle);
    search.setBounds (l.search);
    list.setBounds (l.list);
    footer = l.footer;
}

// Rebuilds rows from the query, the toggle and the favourites. The list must learn the new row
// count before a row is selected. An active filter selects the first match, ready for Return;
// without one the selection is not touched here. The browser's own repaint renews the count in the
// footer.
void SoundBrowser::filter()
{
    const auto q = search.getText();
    const bool only = favouritesOnly.getToggleState();
    rows = matchingRows (haystacks, items, q, only, favourites);
    list.updateContent();
    if (q.isNotEmpty() || only)
    {
        if (rows.empty())
            list.deselectAllRows();
        else
            list.selectRow (0);
    }
    list.repaint();
    repaint();
}

// row is a position in the filtered rows, not an item index. A row out of range plays nothing, but
// close still applies.
void SoundBrowser::pick (int row, bool close)
{
    if (row >= 0 && row < (int) rows.size())
    {
        list.selectRow (row);
        // The items load sounds into the screen's editor: nothing runs once it is gone.
        if (screen != nullptr)
        {
            // Holds its own copy of the action, so the callable stays alive while it runs.
            if (auto action = items[(size_t) rows[(size_t) row]].action)
                action();
        }
        // Marks the item at once instead of waiting for the next tick(). The screen is tested
        // again below because the action may have ended it.
        current = rows[(size_t) row];
        list.repaint();
        if (screen != nullptr)
            screen->repaint();
    }
    if (close && dismiss)
        dismiss();
}

// Follows changes of sound made outside the browser, and repaints only when the index differs from
// the one last drawn.
void SoundBrowser::tick()
{
    if (screen == nullptr || ! screen->getCurrentIndex)
        return;
    const int i = screen->getCurrentIndex (items);
    if (i != current)
    {
        current = i;
        list.repaint();
    }
}

// Clears the pointer first, so anything that runs during the dismissal already meets the null
// checks in pick(), tick() and listBoxItemClicked().
void SoundBrowser::screenGone()
{
    screen = nullptr;
    stopTimer();
    if (dismiss)
        dismiss();
}

int SoundBrowser::getNumRows() { return (int) rows.size(); }

void SoundBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (row < 0 || row >= (int) rows.size())
        return;
    const auto& item = items[(size_t) rows[(size_t) row]];
    // The star counts only for an item with a favourite key on a screen that can store one;
    // otherwise a click this far left plays the row like any other.
    if (e.x <= kStarArea && item.favouriteKey.isNotEmpty() && screen != nullptr && screen->setFavourite)
    {
        // A copy, because item refers into items while the callback runs.
        const auto key = item.favouriteKey;
        screen->setFavourite (key, ! favourites.contains (key));
        // The screen's list is read back rather than edited here, so the stars show what was
        // really stored.
        if (screen != nullptr && screen->getFavourites)
            favourites = screen->getFavourites();
        // With the favourites filter on, an item that lost its star has to leave the list.
        if (favouritesOnly.getToggleState())
            filter();
        list.repaint();
        return;
    }
    pick (row, false);
}

// Two quick clicks on a star must not play and close, so the star area is left out.
void SoundBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
{
    if (e.x > kStarArea)
        pick (row, true);
}

void SoundBrowser::returnKeyPressed (int row) { pick (row, true); }

// Hears the search field's keys. Returning false passes a key on to the editor; true consumes it.
bool SoundBrowser::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    int stepBy = 0;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey)
        stepBy = -1;
    else if (code == juce::KeyPress::downKey)
        stepBy = 1;
    else if (code == juce::KeyPress::pageUpKey)
        stepBy = -10;
    else if (code == juce::KeyPress::pageDownKey)
        stepBy = 10;
    else
        return false;

    const auto mods = key.getModifiers();
    // With a modifier held, these keys stay with the editor, for instance to extend a text
    // selection.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    // Also keeps keyTarget() from being called with a row count of 0.
    if (rows.empty())
        return true;

    const int target = keyTarget (list.getSelectedRow(), stepBy, (int) rows.size());
    list.selectRow (target);
    list.scrollToEnsureRowIsOnscreen (target);
    return true;
}

bool SoundBrowser::keyPressed (const juce::KeyPress& key) { return typeIntoSearch (key); }

// Reports every key state change as handled, so none travels on to the parent components.
bool SoundBrowser::keyStateChanged (bool) { return true; }

bool SoundBrowser::typeIntoSearch (const juce::KeyPress& key)
{
    const auto typed = key.getTextCharacter();
    const auto mods = key.getModifiers();
    // Keys without a character give 0 and fall under the first test, as do control characters;
    // 0x7f is delete. Shift is not tested, so capitals pass.
    if (typed < ' ' || typed == 0x7f || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    if (! search.hasKeyboardFocus (false))
    {
        // Gaining focus selects the whole text, so the caret must move after this call, or the
        // typed character would overwrite the query.
        search.grabKeyboardFocus();
        // Typing goes on after what the field holds rather than replacing it all.
        search.moveCaretToEnd();
    }
    search.insertTextAtCaret (juce::String::charToString (typed));
    return true;
}

// Both texts share the footer box, the count at its left edge and the hint at its right.
void SoundBrowser::paint (juce::Graphics& g)
{
    g.setFont (juce::Font (11.0f));
    g.setColour (juce::Colour (dimText));
    g.drawText (footerCount (rows.size(), items.size()), footer, juce::Justification::centredLeft, true);
    g.drawText (footerHint(), footer, juce::Justification::centredRight, true);
}

void SoundBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= (int) rows.size())
        return;
    const int index = rows[(size_t) row];
    const auto& item = items[(size_t) index];

    if (selected)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x29));
        g.fillRect (0, 0, width, height);
    }

    if (item.favouriteKey.isNotEmpty())
    {
        juce::Path star;
        // The outer radius of 6.5 around x 13 spans 6.5 to 19.5, inside the click area of
        // kStarArea and clear of the name at 28.
        star.addStar ({ 13.0f, (float) height / 2.0f }, 5, 3.0f, 6.5f, 0.0f);
        if (favourites.contains (item.favouriteKey))
        {
            g.setColour (juce::Colour (starFill));
            g.fillPath (star);
        }
        else
        {
            g.setColour (juce::Colour (dimText).withAlpha ((juce::uint8) 0x8c));
            g.strokePath (star, juce::PathStrokeType (1.0f));
        }
    }

    const juce::Font tagFont (11.0f);
    const auto tag = tagOf (item.category);
    // Rounded up so the text fits, and capped at 146 to leave room for the name. In a row 360
    // wide, a tag of 50 gets x 300 to 354 and the name 28 to 292, which keeps 8 px between them.
    const int cw = juce::jmin ((int) std::ceil (tagFont.getStringWidthFloat (tag)), 146);
    g.setFont (tagFont);
    g.setColour (juce::Colour (dimText));
    g.drawText (tag, juce::Rectangle<int> (width - cw - 10, 0, cw + 4, height), juce::Justification::centredRight, true);

    // Compares item indices, so the highlight stays with its sound however the rows are filtered.
    const bool isCurrent = index == current;
    g.setFont (juce::Font (13.5f, isCurrent ? juce::Font::bold : juce::Font::plain));
    g.setColour (isCurrent ? accent : juce::Colour (rowText));
    g.drawText (item.name, juce::Rectangle<int> (28, 0, width - cw - 46, height), juce::Justification::centredLeft, true);
}
} // namespace sectionscreen
