// Shared pieces of the popup and menu tests: a processor in a fresh home, menus as text,
// and seams that record what would reach the desktop.
#pragma once

#include "editor/look/CorradoLookAndFeel.h"
#include "editor/popups/MenuContext.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramStore.h"
#include "processor/SongStore.h"
#include "support/PlainValue.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace popupstest
{
// A processor whose user folder lies in a fresh temporary home, with the dark skin's
// colours. The processor is large, so it lives on the heap; it is not prepared (nothing
// here plays).
struct Rig
{
    Rig() { CorradoLookAndFeel::setSkin (0); }

    testsupport::TempHome home;
    std::unique_ptr<CorradoProcessor> p = std::make_unique<CorradoProcessor>();

    void set (const juce::String& id, float value)
    {
        ASSERT_TRUE (testsupport::setPlain (p->apvts, id, value)) << id;
    }
    float get (const juce::String& id) const { return p->apvts.getRawParameterValue (id)->load(); }
};

// One line per item, children indented by two blanks: "id text", then " [x]" when
// ticked and " (off)" when disabled; "---" for a separator, "## text" for a header. A
// submenu's line has no id and holds its items below it unless maxDepth stops there.
inline void appendMenuText (juce::String& out, const juce::PopupMenu& menu, int depth, int maxDepth)
{
    juce::PopupMenu::MenuItemIterator it (menu, false);
    while (it.next())
    {
        const auto& item = it.getItem();
        juce::String line = juce::String::repeatedString ("  ", depth);
        if (item.isSeparator)
            line << "---";
        else if (item.isSectionHeader)
            line << "## " << item.text;
        else if (item.subMenu != nullptr)
            line << item.text;
        else
            line << item.itemID << " " << item.text;
        if (item.isTicked)
            line << " [x]";
        if (! item.isEnabled)
            line << " (off)";
        out << line << "\n";
        if (item.subMenu != nullptr && depth + 1 < maxDepth)
            appendMenuText (out, *item.subMenu, depth + 1, maxDepth);
    }
}

inline juce::String menuText (const juce::PopupMenu& menu, int maxDepth = 100)
{
    juce::String out;
    appendMenuText (out, menu, 0, maxDepth);
    return out;
}

// The submenu reached by following item texts from the top; null when one is missing.
inline const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, std::initializer_list<juce::String> path)
{
    const juce::PopupMenu* at = &menu;
    for (const auto& name : path)
    {
        const juce::PopupMenu* next = nullptr;
        juce::PopupMenu::MenuItemIterator it (*at, false);
        while (it.next())
            if (it.getItem().subMenu != nullptr && it.getItem().text == name)
                next = it.getItem().subMenu.get();
        if (next == nullptr)
            return nullptr;
        at = next;
    }
    return at;
}

// The ids of every item in a menu tree.
inline void collectIds (const juce::PopupMenu& menu, std::vector<int>& ids)
{
    juce::PopupMenu::MenuItemIterator it (menu, true);
    while (it.next())
        if (it.getItem().subMenu == nullptr && ! it.getItem().isSeparator && ! it.getItem().isSectionHeader)
            ids.push_back (it.getItem().itemID);
}

// Seams that record instead of showing: message boxes and name boxes wait in lists
// until the test answers them.
struct Desk
{
    struct Box
    {
        juce::MessageBoxOptions options;
        std::function<void (int)> done;
    };
    struct NameBox
    {
        juce::String title, text;
        std::function<void (const juce::String&)> done;
    };
    std::vector<Box> boxes;
    std::vector<NameBox> nameBoxes;
    std::vector<juce::File> revealed;

    UiSeams seams()
    {
        UiSeams s;
        s.showMessageBox = [this] (const juce::MessageBoxOptions& o, std::function<void (int)> done) { boxes.push_back ({ o, std::move (done) }); };
        s.askName = [this] (const juce::String& title, const juce::String& text, juce::Component*, std::function<void (const juce::String&)> done)
        { nameBoxes.push_back ({ title, text, std::move (done) }); };
        s.reveal = [this] (const juce::File& f) { revealed.push_back (f); };
        s.showMenu = [] (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)>) {};
        s.launchCallout = [] (std::unique_ptr<juce::Component>, juce::Rectangle<int>, juce::Component*) -> juce::Component* { return nullptr; };
        s.now = [] { return (juce::uint32) 0; };
        return s;
    }
};

// A menu context on the rig's processor, with a stand-in window.
struct Menus
{
    Rig& rig;
    Desk desk;
    std::unique_ptr<juce::Component> window = std::make_unique<juce::Component>();
    int songListOpened = 0;

    explicit Menus (Rig& r) : rig (r) {}

    MenuContext context()
    {
        MenuContext c;
        c.processor = rig.p.get();
        c.seams = desk.seams();
        c.window = window.get();
        c.openSongList = [this] { ++songListOpened; };
        return c;
    }
};

inline std::vector<Song> songsOf (std::initializer_list<std::tuple<const char*, int, int>> list)
{
    std::vector<Song> songs;
    for (const auto& [name, flat, t] : list)
        songs.push_back ({ name, ProgramLocation::fromFlatIndex (flat), t });
    return songs;
}

// "Ballad@0+0 Rock@9-3": a song list in a line, for comparing.
inline juce::String songsText (const std::vector<Song>& songs)
{
    juce::StringArray parts;
    for (const auto& s : songs)
        parts.add (s.name + "@" + juce::String (s.program.flatIndex()) + (s.transpose < 0 ? "" : "+") + juce::String (s.transpose));
    return parts.joinIntoString (" ");
}

inline void storeNamed (ProgramLocation at, const juce::String& name)
{
    juce::XmlElement program ("CorradoProgram");
    program.setAttribute ("name", name);
    ASSERT_TRUE (ProgramStore::save (at, program));
}
} // namespace popupstest
