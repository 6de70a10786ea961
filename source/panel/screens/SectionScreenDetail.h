// The section screen's inner parts: geometry, the menu's ids, building and handling of
// its menu, and the sound browser.
#pragma once

#include "panel/screens/SectionScreen.h"

#include <memory>
#include <utility>
#include <vector>

namespace sectionscreen
{
// The screen's texts that are not plain ASCII.
juce::String searchEntryText();    // "Search…"
juce::String favouritesText();     // "★ Favourites"
juce::String middleDot();          // "·", where the display look splits the detail line

// Width of each arrow zone of a screen w pixels wide, before it is clamped to w.
int zoneWidth (int w);
// -1 over the left arrow zone, 1 over the right one, 0 elsewhere; the left zone wins
// where the two overlap (a screen narrower than one zone).
int zoneAt (int x, int w);
// "3 / 17", "- / 17" with no current item; the display look joins with "/".
juce::String counterText (int cur, size_t count, const char* separator);
// The width the counter takes in a line `available` wide: its whole text in the font,
// and never less than `least` (the flat look's 46), as far as the line allows.
int counterWidth (const juce::String& text, const juce::Font& font, int least, int available);

// The most columns the screen's menu and its submenus take. The framework chooses a
// submenu's columns for the whole width of the display, so a category of thousands of
// sounds in several columns grows wider than the room beside its menu and is laid over
// that menu.
constexpr int kMenuColumns = 1;

// The most rows one level of the screen's menu holds, so that no level has to scroll: the
// framework's menu lays out every row again on each scroll step, which takes seconds with
// thousands of rows. A longer list is split into consecutive groups, each a submenu named
// by its first and last sound ("Grand 1 – Grand 99").
//
// The rule: the rows of `rowHeight` that fit a display area `areaHeight` high, less the
// margin the framework keeps and the menu's border, with the menu drawn at `scale` (the
// window's scale); never fewer than kLeastLevelRows.
int levelLimitFor (int areaHeight, float scale, int rowHeight, int border);
// The rule for the display the screen is on, with the framework's menu rows; without a
// display, kLevelRowsWithoutDisplay.
int menuLevelLimit (const juce::Component& screen);
constexpr int kLeastLevelRows = 4;
constexpr int kLevelRowsWithoutDisplay = 30;
// The name of a group of consecutive sounds: its first and last, each longer one cut
// in its middle to at most kGroupNameEnd characters.
juce::String groupName (const juce::String& first, const juce::String& last);
constexpr int kGroupNameEnd = 24;
// The names of the groups of one level, from each group's first and last sound: their
// group names, except that two groups are never named alike. Where two would be, each
// keeps the words where its sounds differ from the other's ("…Close Mics Layer 1"), and
// ends still alike are given whole, then numbered.
std::vector<juce::String> groupNames (const std::vector<std::pair<juce::String, juce::String>>& ends);

// Result ids of the screen's menu. Items take index + 1 while the list is short enough to
// stay below the fixed ids; a longer list (thousands of samples) numbers its items from
// firstLongItem on, above every id a section may give its own entries.
namespace menuid
{
constexpr int disabled = -1;
constexpr int search = 9001;
constexpr int favourite = 9002;
constexpr int firstExtra = 10000;
constexpr int lastExtra = 99999;
constexpr int firstLongItem = 100001;
constexpr size_t longestShortList = 9000;

// The id of the first item for a list of that many items.
inline int firstItem (size_t count) { return count <= longestShortList ? 1 : firstLongItem; }
} // namespace menuid

// What a menu was built from: its result is applied to these items, so a list refreshed
// while the menu was open never runs an item the user did not see.
struct MenuSnapshot
{
    std::vector<SectionScreen::Item> items;
    int cur = -1;
    int firstId = 1;
};

// Builds the menu from the screen's items and hooks as they are now (no refresh), with
// at most levelLimit rows on each level, and fills the snapshot its result is to be
// applied to.
juce::PopupMenu buildMenu (const SectionScreen& screen, MenuSnapshot& snapshot, int levelLimit);
// Applies a menu result; nothing when the screen is gone or the menu was dismissed.
void handleMenuResult (juce::Component::SafePointer<SectionScreen> screen, int result, const MenuSnapshot& snapshot);

// Where the browser puts its parts for a browser w x h.
struct BrowserLayout
{
    juce::Rectangle<int> toggle, search, list, footer;
};
BrowserLayout browserLayout (int w, int h);

// The browser's match: every token of the query in "name category" (lower case) and,
// when only favourites are asked for, the item's key among them. Indices in list order.
std::vector<int> matchingRows (const std::vector<juce::String>& haystacks, const std::vector<SectionScreen::Item>& items,
                               const juce::String& query, bool favouritesOnly, const juce::StringArray& favourites);
// The haystack an item is searched in.
juce::String haystackOf (const SectionScreen::Item& item);
// The row a key moves to from the selected row (-1 none) by step, within rows.
int keyTarget (int selected, int step, int rowCount);
// The tag shown for a category: the folder label of a sample's category.
juce::String tagOf (const juce::String& category);
// The footer's count text.
juce::String footerCount (size_t rows, size_t items);
juce::String footerHint();

// The searchable list of a screen's sounds, shown in a call-out pointing at the screen.
// It lists a copy of the screen's items taken when it opened, and plays nothing once the
// screen (and so the editor whose sounds the items load) is gone.
class SoundBrowser : public juce::Component,
                     private juce::ListBoxModel,
                     private juce::KeyListener,
                     private juce::Timer
{
public:
    SoundBrowser (SectionScreen& screen, juce::Colour accent);
    ~SoundBrowser() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    void returnKeyPressed (int row) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    // A letter that reaches the browser from elsewhere in it (the list) is typed into the
    // search field, and no key goes on to play the window's keyboard.
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    using juce::KeyListener::keyStateChanged;
    // Types the key's character into the search field, which takes the focus; false for a
    // key that types nothing (an arrow, a shortcut).
    bool typeIntoSearch (const juce::KeyPress& key);
    void timerCallback() override { tick(); }

    void filter();
    void pick (int row, bool close);
    // The 250 ms follow of what the screen plays.
    void tick();
    // Called by the screen as it goes: nothing that needs it runs any more, and the
    // call-out closes.
    void screenGone();

    juce::Component::SafePointer<SectionScreen> screen;
    juce::Colour accent;
    std::vector<SectionScreen::Item> items;
    std::vector<int> rows;
    juce::StringArray favourites;
    int current = -1;
    juce::TextEditor search;
    juce::TextButton favouritesOnly;
    juce::ListBox list;
    juce::Rectangle<int> footer;

    // Closes the call-out around the browser; tests replace it to see that it was asked.
    std::function<void()> dismiss;

    struct OneShot : juce::Timer
    {
        void timerCallback() override;
        std::function<void()> onFire;
    };
    // Gives the search field the keys once the call-out is on the screen; tests wait for it.
    OneShot focusLater;

private:
    std::vector<juce::String> haystacks; // lower-cased "name category" of each item

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundBrowser)
};
} // namespace sectionscreen
