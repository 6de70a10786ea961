#pragma once

// The program menu's cache of bundle presets is built by the bundle-preset finder;
// the processor only owns the list. Until that header is in the tree an empty entry
// type stands in, so the member can exist with its final type name.
#if __has_include("ns4/BundlePresets.h")
#include "ns4/BundlePresets.h"
#else
namespace bundlepresets
{
struct Bank
{
};
} // namespace bundlepresets
#endif
