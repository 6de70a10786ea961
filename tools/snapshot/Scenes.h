// The snapshot tool's scenes: named builders of a component tree on a processor.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class CorradoProcessor;

namespace snapshot
{
// What a scene is drawn for. The skin is already chosen (look-and-feel and settings file)
// when a scene is built; a size of 0 keeps the size the scene gives its component.
struct Options
{
    int skin = 0;
    int width = 0;
    int height = 0;
};

// Builds the component to draw on a fresh processor (in a temporary user folder). The
// component is destroyed before the processor.
using Build = std::function<std::unique_ptr<juce::Component> (CorradoProcessor&, const Options&)>;

struct Scene
{
    juce::String name;  // also the start of the PNG's name
    juce::String about; // one line for --list
    Build build;
};

// Every registered scene, in registration order within a file.
std::vector<Scene>& scenes();

// A file of scenes registers each with a static instance, e.g.
//   static const snapshot::Registration aboutBox { "about", "the About call-out", buildAbout };
struct Registration
{
    Registration (const char* name, const char* about, Build build);
};
} // namespace snapshot
