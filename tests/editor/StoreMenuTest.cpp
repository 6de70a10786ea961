// The store menu and the name entry: its tree, storing at once or after asking, Store As,
// renaming, and telling the user when a file could not be written.
#include "PopupsFileGuard.h"
#include "PopupsTestSupport.h"

#include "editor/popups/ProgramMenu.h"
#include "editor/popups/StoreMenu.h"

using popupstest::Menus;
using popupstest::menuText;
using popupstest::Rig;
using popupstest::storeNamed;
using popupstest::subMenu;

namespace
{
ProgramLocation at (int bank, int page, int slot) { return { bank, page, slot }; }

juce::String nameInFile (ProgramLocation where)
{
    auto program = ProgramStore::load (where);
    return program != nullptr ? program->getStringAttribute ("name") : juce::String ("<none>");
}

float cutoffInFile (ProgramLocation where)
{
    auto program = ProgramStore::load (where);
    if (program == nullptr)
        return -1.0f;
    for (auto* p : program->getChildByName ("PARAMS")->getChildIterator())
        if (p->getStringAttribute ("id") == "cutoff")
            return (float) p->getDoubleAttribute ("v");
    return -1.0f;
}
} // namespace

TEST (StoreMenu, OffersTheCurrentSlotEverySlotAndRename)
{
    Rig rig;
    storeNamed (at (0, 0, 0), "Grand");
    storeNamed (at (2, 4, 7), "Ballad");
    const auto menu = buildStoreMenu (at (0, 0, 0), ProgramStore::names());
    EXPECT_EQ (menuText (menu, 1), juce::String ("20001 Store to A:11  (replaces \"Grand\")\nStore As...\n20002 Rename...\n"));
    // Bank and page names carry no empty marks here.
    EXPECT_EQ (menuText (*subMenu (menu, { "Store As..." }), 1),
               juce::String ("Bank A\nBank B\nBank C\nBank D\nBank E\nBank F\nBank G\nBank H\n"));
    const auto page = menuText (*subMenu (menu, { "Store As...", "Bank C", "Page 5" }));
    EXPECT_TRUE (page.startsWith ("30161 C:51   - empty -\n")) << page;
    EXPECT_TRUE (page.endsWith ("30168 C:58   Ballad\n")) << page;

    EXPECT_EQ (menuText (buildStoreMenu (at (3, 3, 3), ProgramStore::names()), 1).upToFirstOccurrenceOf ("\n", false, false),
               juce::String ("20001 Store to D:44"));
}

TEST (StoreMenu, StoreToTheCurrentSlotAsksOnlyForANewProgram)
{
    Rig rig;
    Menus menus (rig);
    storeNamed (at (0, 0, 0), "Grand");
    rig.p->selectProgram (at (0, 0, 0));
    rig.set ("cutoff", 300.0f);

    // A stored, named program is written over at once.
    EXPECT_TRUE (handleStoreResult (20001, ProgramStore::names(), menus.context()));
    EXPECT_TRUE (menus.desk.nameBoxes.empty());
    EXPECT_FLOAT_EQ (cutoffInFile (at (0, 0, 0)), 300.0f);
    EXPECT_FALSE (rig.p->programEdited.load());

    // After a reset the program is not stored: the box asks, with its name filled in.
    rig.p->initProgram();
    rig.p->programStored = false;
    handleStoreResult (20001, ProgramStore::names(), menus.context());
    ASSERT_EQ (menus.desk.nameBoxes.size(), 1u);
    EXPECT_EQ (menus.desk.nameBoxes[0].title, juce::String ("Store A:11"));
    EXPECT_EQ (menus.desk.nameBoxes[0].text, juce::String ("Init"));

    // An empty slot gives an unnamed program: "New Program" is offered.
    rig.p->selectProgram (at (0, 0, 1));
    handleStoreResult (20001, ProgramStore::names(), menus.context());
    EXPECT_EQ (menus.desk.nameBoxes[1].title, juce::String ("Store A:12"));
    EXPECT_EQ (menus.desk.nameBoxes[1].text, juce::String ("New Program"));
    menus.desk.nameBoxes[1].done ("  Warm Pad ");
    EXPECT_EQ (nameInFile (at (0, 0, 1)), juce::String ("Warm Pad"));
    EXPECT_EQ (rig.p->programName, juce::String ("Warm Pad"));
    EXPECT_TRUE (rig.p->programStored);

    // A blank name stores the program as "Program"; other ids are not the store's.
    menus.desk.nameBoxes[0].done ("   ");
    EXPECT_EQ (nameInFile (at (0, 0, 0)), juce::String ("Program"));
    EXPECT_FALSE (handleStoreResult (20003, ProgramStore::names(), menus.context()));
    EXPECT_FALSE (handleStoreResult (30513, ProgramStore::names(), menus.context()));
}

TEST (StoreMenu, StoreAsGoesToTheSlotNamedInTheTitle)
{
    Rig rig;
    Menus menus (rig);
    storeNamed (at (2, 4, 7), "Ballad");
    const auto names = ProgramStore::names();
    handleStoreResult (30001 + 2 * 64 + 4 * 8 + 7, names, menus.context());
    handleStoreResult (30001 + 5, names, menus.context());
    ASSERT_EQ (menus.desk.nameBoxes.size(), 2u);
    EXPECT_EQ (menus.desk.nameBoxes[0].title, juce::String ("Store as C:58 (replaces \"Ballad\")"));
    EXPECT_EQ (menus.desk.nameBoxes[0].text, juce::String ("Init"));
    EXPECT_EQ (menus.desk.nameBoxes[1].title, juce::String ("Store as A:16"));

    // The current program changes while the box is open: the store still goes to C:58,
    // which then becomes current.
    rig.p->selectProgram (at (4, 0, 0));
    menus.desk.nameBoxes[0].done ("Ballad 2");
    EXPECT_EQ (nameInFile (at (2, 4, 7)), juce::String ("Ballad 2"));
    EXPECT_EQ (rig.p->currentLocation, at (2, 4, 7));
    EXPECT_FALSE (ProgramStore::fileFor (at (4, 0, 0)).existsAsFile());
}

TEST (StoreMenu, RenameWritesTheSlotOfTheMomentTheBoxOpened)
{
    Rig rig;
    Menus menus (rig);
    storeNamed (at (0, 0, 0), "Grand");
    storeNamed (at (0, 0, 1), "Upright");
    rig.p->selectProgram (at (0, 0, 0));
    rig.set ("cutoff", 400.0f);
    rig.p->storeProgram (at (0, 0, 0), "Grand");

    handleStoreResult (20002, {}, menus.context());
    ASSERT_EQ (menus.desk.nameBoxes.size(), 1u);
    EXPECT_EQ (menus.desk.nameBoxes[0].title, juce::String ("Rename A:11"));
    EXPECT_EQ (menus.desk.nameBoxes[0].text, juce::String ("Grand"));

    menus.desk.nameBoxes[0].done ("   ");
    EXPECT_EQ (rig.p->programName, juce::String ("Grand"));

    menus.desk.nameBoxes[0].done (" Concert Grand ");
    EXPECT_EQ (rig.p->programName, juce::String ("Concert Grand"));
    EXPECT_EQ (nameInFile (at (0, 0, 0)), juce::String ("Concert Grand"));
    EXPECT_FLOAT_EQ (cutoffInFile (at (0, 0, 0)), 400.0f); // the rest of the file stays
    EXPECT_FALSE (rig.p->programEdited.load());

    // The box is answered after another program became current: the renamed slot's
    // file changes, the name shown stays the current program's.
    handleStoreResult (20002, {}, menus.context());
    rig.p->selectProgram (at (0, 0, 1));
    menus.desk.nameBoxes[1].done ("Stage Grand");
    EXPECT_EQ (nameInFile (at (0, 0, 0)), juce::String ("Stage Grand"));
    EXPECT_EQ (nameInFile (at (0, 0, 1)), juce::String ("Upright"));
    EXPECT_EQ (rig.p->programName, juce::String ("Upright"));

    // An unstored program changes only its shown name.
    rig.p->selectProgram (at (0, 0, 2));
    handleStoreResult (20002, {}, menus.context());
    menus.desk.nameBoxes[2].done ("Sketch");
    EXPECT_EQ (rig.p->programName, juce::String ("Sketch"));
    EXPECT_FALSE (ProgramStore::fileFor (at (0, 0, 2)).existsAsFile());
    EXPECT_TRUE (menus.desk.boxes.empty());
}

TEST (StoreMenu, AFailedWriteIsToldAndChangesNothing)
{
    Rig rig;
    Menus menus (rig);
    storeNamed (at (0, 0, 0), "Grand");
    rig.p->selectProgram (at (0, 0, 0));

    handleStoreResult (30001 + 9, {}, menus.context());
    handleStoreResult (20002, {}, menus.context());
    {
        popupstest::WritesFail full;
        menus.desk.nameBoxes[0].done ("Lost");
        menus.desk.nameBoxes[1].done ("Renamed");
    }
    ASSERT_EQ (menus.desk.boxes.size(), 2u);
    EXPECT_EQ (menus.desk.boxes[0].options.getTitle(), juce::String ("Program not stored"));
    EXPECT_EQ (menus.desk.boxes[0].options.getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (menus.desk.boxes[0].options.getMessage().contains ("A:22"));
    EXPECT_EQ (menus.desk.boxes[1].options.getTitle(), juce::String ("Program not renamed"));
    EXPECT_EQ (rig.p->currentLocation, at (0, 0, 0));
    EXPECT_FALSE (ProgramStore::fileFor (at (0, 1, 1)).existsAsFile());
    EXPECT_EQ (nameInFile (at (0, 0, 0)), juce::String ("Grand"));
    // The name shown stays the stored one: the rename did not happen.
    EXPECT_EQ (rig.p->programName, juce::String ("Grand"));
}

TEST (StoreMenu, AFailedWriteOverTheCurrentSlotIsTold)
{
    // The slot is already the current, stored one: the failure leaves the processor as it
    // was, which must not read as a store that went through.
    Rig rig;
    Menus menus (rig);
    rig.set ("cutoff", 500.0f);
    rig.p->storeProgram (at (0, 0, 0), "Grand");
    rig.set ("cutoff", 300.0f);

    handleStoreResult (30001, {}, menus.context());
    {
        popupstest::WritesFail full;
        EXPECT_TRUE (handleStoreResult (20001, ProgramStore::names(), menus.context()));
        menus.desk.nameBoxes[0].done ("Grand");
    }
    ASSERT_EQ (menus.desk.boxes.size(), 2u);
    for (const auto& box : menus.desk.boxes)
    {
        EXPECT_EQ (box.options.getTitle(), juce::String ("Program not stored"));
        EXPECT_TRUE (box.options.getMessage().contains ("A:11"));
    }
    EXPECT_FLOAT_EQ (cutoffInFile (at (0, 0, 0)), 500.0f);

    // With room again the same store goes through and says nothing.
    handleStoreResult (20001, ProgramStore::names(), menus.context());
    EXPECT_EQ (menus.desk.boxes.size(), 2u);
    EXPECT_FLOAT_EQ (cutoffInFile (at (0, 0, 0)), 300.0f);
}

TEST (StoreMenu, AProgramStoredFromTheMenuComesBackAfterARestart)
{
    testsupport::TempHome home;
    {
        auto first = std::make_unique<CorradoProcessor>();
        juce::Component window;
        popupstest::Desk desk;
        MenuContext context { first.get(), desk.seams(), &window, {} };
        auto* cutoff = first->apvts.getParameter ("cutoff");
        cutoff->setValueNotifyingHost (0.25f);
        handleStoreResult (30001 + 3 * 64 + 1 * 8 + 2, ProgramStore::names(), context);
        ASSERT_EQ (desk.nameBoxes.size(), 1u);
        desk.nameBoxes[0].done ("Gig Piano");
    }
    {
        auto second = std::make_unique<CorradoProcessor>();
        juce::Component window;
        popupstest::Desk desk;
        MenuContext context { second.get(), desk.seams(), &window, {} };
        const auto state = readProgramMenuState (*second);
        const auto menu = buildProgramMenu (state);
        EXPECT_TRUE (menuText (*subMenu (menu, { "Bank D", "Page 2" })).contains ("203 D:23   Gig Piano\n"));
        handleProgramMenuResult (203, captureProgramMenu (state), context);
        EXPECT_EQ (second->programName, juce::String ("Gig Piano"));
        EXPECT_TRUE (second->programStored);
        EXPECT_EQ (second->currentLocation, at (3, 1, 2));
        EXPECT_NEAR (second->apvts.getParameter ("cutoff")->getValue(), 0.25f, 1e-5f);
    }
}
