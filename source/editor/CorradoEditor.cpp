// The window's construction and teardown, and the processor's factory for it.
#include "editor/CorradoEditor.h"

#include "editor/CorradoEditorDetail.h"
#include "editor/look/SkinPalettes.h"
#include "editor/look/Texts.h"
#include "panel/PerformanceWheels.h"
#include "panel/stage/VavovPanel.h"
#include "panel/strips/DroneStrip.h"
#include "panel/strips/MidiLearnStrip.h"
#include "panel/strips/PanicKey.h"
#include "panel/strips/TransposeStrip.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsFile.h"

juce::AudioProcessorEditor* CorradoProcessor::createEditor()
{
    return new CorradoEditor (*this);
}

ClickSpot::~ClickSpot() = default;

void ClickSpot::mouseUp (const juce::MouseEvent& e)
{
    // Any button counts; a release outside the spot is a change of mind.
    if (onClick && contains (e.getPosition()))
        onClick();
}

CorradoEditor::CorradoEditor (CorradoProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      pianoScreen (CorradoLookAndFeel::accent),
      organScreen (CorradoLookAndFeel::organ),
      synthScreen (CorradoLookAndFeel::synth),
      splitBox (*p.apvts.getParameter ("split"), 36, 96),
      keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    resolveRefreshValues();

    // The skin is process-wide; another instance's window may have changed it since the
    // settings were written, so the stored one is applied before anything is shown.
    if (processorRef.settings != nullptr)
    {
        const int stored = tvlsettings::skin (*processorRef.settings);
        if (stored != CorradoLookAndFeel::currentSkin)
        {
            CorradoLookAndFeel::setSkin (stored);
            lookAndFeel.refreshColours();
        }
        processorRef.settings->addListener (this);
    }
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (settingsButton);
    settingsButton.onClick = [this] { showFoldersMenu (&settingsButton); };
    addAndMakeVisible (effectsButton);
    effectsButton.onClick = [this] { showEffects(); };

    // Organ and piano have layers A and B only; their key C is never set up.
    for (int s = 0; s < 3; ++s)
        for (int l = 0; l < (s == 2 ? 3 : 2); ++l)
        {
            auto& key = layerKeys[s][l];
            const juce::String letter = juce::String::charToString ((juce::juce_wchar) ('A' + l));
            key.setButtonText (letter);
            key.setTooltip ("Layer " + letter + ": click to turn on / edit it, right-click to turn it off");
            // A right-click is the mouse listener's (mouseUp); it is not also a plain click.
            key.onClick = [this, s, l]
            {
                if (popupPressOn != &layerKeys[s][l])
                    layerKey (s, l, false);
            };
            key.addMouseListener (this, false);
            addAndMakeVisible (key);
        }

    prevButton.setButtonText (texts::previousArrow());
    nextButton.setButtonText (texts::nextArrow());
    addAndMakeVisible (prevButton);
    addAndMakeVisible (programButton);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (storeButton);
    prevButton.onClick = [this] { stepProgram (-1); };
    nextButton.onClick = [this] { stepProgram (1); };
    programButton.onClick = [this] { showProgramMenu (programButton.getScreenBounds()); };
    storeButton.onClick = [this] { showStoreMenu (storeButton.getScreenBounds()); };
    prevButton.setTooltip ("Previous program");
    nextButton.setTooltip ("Next program");
    programButton.setTooltip ("Programs: choose, store, rename");

    static const char* const morphTexts[3] = { "Wheel", "A.T.", "Pedal" };
    for (int i = 0; i < 3; ++i)
    {
        auto& key = morphKeys[i];
        key.setButtonText (morphTexts[i]);
        key.setTooltip ("Morph by " + CorradoProcessor::morphSourceName (i)
                        + ": click, turn knobs to where it should take them, click again. Right-click to clear.");
        key.onClick = [this, i]
        {
            if (popupPressOn != &morphKeys[i])
                morphKey (i);
        };
        key.addMouseListener (this, false);
        addAndMakeVisible (key);
    }

    for (int i = 0; i < skins::count; ++i)
        skinBox.addItem (skins::names[i], i + 1);
    skinBox.setSelectedItemIndex (CorradoLookAndFeel::currentSkin, juce::dontSendNotification);
    skinBox.onChange = [this] { chooseSkin (skinBox.getSelectedItemIndex()); };
    addAndMakeVisible (skinBox);
    skinLabel.setText ("SKIN", juce::dontSendNotification);
    skinLabel.setJustificationType (juce::Justification::centredRight);
    skinLabel.setFont (look::font (11.0f, true));
    skinLabel.getProperties().set ("dim", true);
    addAndMakeVisible (skinLabel);

    logoSpot = std::make_unique<ClickSpot>();
    logoSpot->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoSpot->setTooltip (juce::String ("About Tavolin (version ") + JucePlugin_VersionString + ")");
    logoSpot->onClick = [this] { showAbout (logoSpot->getBounds()); };
    addAndMakeVisible (*logoSpot);

    addAndMakeVisible (pianoScreen);
    addAndMakeVisible (organScreen);
    addAndMakeVisible (synthScreen);
    setupScreens();

    buildFlatControls();

    keyboard.setAvailableRange (21, 108);
    keyboard.litKeys = processorRef.settings == nullptr || tvlsettings::litKeys (*processorRef.settings);
    keyboard.setOctaveForMiddleC (4);
    // 52 white keys across the 1240-pixel window.
    keyboard.setKeyWidth (1240.0f / 52.0f);
    keyboard.setScrollButtonsVisible (false);
    // A focus move to another control of the window leaves the notes held sounding.
    keyboard.keysStayWith = [this] (juce::Component* focused) { return keysPlayHere (focused); };
    keyboard.setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    addAndMakeVisible (keyboard);

    droneStrip = std::make_unique<DroneStrip> (processorRef);
    addAndMakeVisible (*droneStrip);
    transposeStrip = std::make_unique<TransposeStrip> (processorRef);
    addAndMakeVisible (*transposeStrip);
    panicKey = std::make_unique<PanicKey> (processorRef);
    addAndMakeVisible (*panicKey);
    midiLearnStrip = std::make_unique<MidiLearnStrip> (processorRef);
    addAndMakeVisible (*midiLearnStrip);
    shareSeams();

    // Everything built so far but the screens and the keyboard is hidden in the panel skin.
    for (auto* child : getChildren())
        if (child != &pianoScreen && child != &organScreen && child != &synthScreen && child != &keyboard)
            flatComponents.push_back (child);

    // Built after the flat list, so the wheels stay in every skin.
    wheels = std::make_unique<PerformanceWheels> (processorRef);
    addAndMakeVisible (*wheels);
    // Kept out of the flat list too: entering the panel skin removes it (see updateMode).
    tooltips = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);

    setSize (1240, 904);
    applySkin();
    updateMode();
    updateScreens();

    // The state the window starts from, so the first refresh finds nothing changed.
    layerSignature = currentLayerSignature();
    juce::Desktop::getInstance().addFocusChangeListener (this);
    startTimer (33);
}

CorradoEditor::~CorradoEditor()
{
    if (processorRef.settings != nullptr)
        processorRef.settings->removeListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // A key held as the window closes has its release go elsewhere: its note ends now.
    keyboard.keysStayWith = nullptr;
    keyboard.releaseHeldNotes();
    setLookAndFeel (nullptr);
    // Nothing this window opened may run once it is gone.
    dismissLaunched();
}
