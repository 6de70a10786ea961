// A processor in a fresh user folder with its window, for the window's tests.
#pragma once

#include <gtest/gtest.h>

#include "editor/CorradoEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsFile.h"
#include "support/PlainValue.h"
#include "support/TempHome.h"

#include <memory>

namespace editortest
{
struct Rig
{
    // The skin is process-wide: each rig starts from "Dark" unless it stores another.
    explicit Rig (int storedSkin = 0, bool openEditor = true)
    {
        CorradoLookAndFeel::setSkin (0);
        if (storedSkin != 0)
            tvlsettings::setSkin (*processor->settings, storedSkin);
        if (openEditor)
            editor = std::make_unique<CorradoEditor> (*processor);
    }

    ~Rig()
    {
        editor.reset();
        CorradoLookAndFeel::setSkin (0);
    }

    // Sets a parameter in its own units (a choice by index, a switch by 0 or 1).
    void set (const juce::String& id, float value)
    {
        ASSERT_TRUE (testsupport::setPlain (processor->apvts, id, value)) << id;
    }

    float raw (const juce::String& id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    testsupport::TempHome home;
    std::unique_ptr<CorradoProcessor> processor = std::make_unique<CorradoProcessor>();
    std::unique_ptr<CorradoEditor> editor;
};
} // namespace editortest

namespace editortest
{
// Records every area of the window (or of a child, in window coordinates) that asks to
// be repainted. The window owns it once installed; it paints nothing itself.
struct RepaintLog : juce::CachedComponentImage
{
    static RepaintLog& installOn (juce::Component& c)
    {
        auto* log = new RepaintLog();
        c.setCachedComponentImage (log);
        log->areas.clear(); // installing it repaints the whole window once
        return *log;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { areas.push_back ({ 0, 0, 1 << 20, 1 << 20 }); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return true; }
    void releaseResources() override {}

    std::vector<juce::Rectangle<int>> areas;
};
} // namespace editortest
