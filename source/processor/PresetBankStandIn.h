// The empty entry that stands in for a bundle-preset bank until the preset finder is built in.
#pragma once

// The processor owns the program menu's cache of bundle presets but never reads its
// entries. Until the bundle-preset finder and its bank type are part of the build,
// this empty entry stands in for them. The processor names it explicitly
// (CorradoProcessor::PresetBank), so no header appearing in the tree can change
// which type is built; when the finder lands, PresetBank becomes its bank type and
// this file goes.
struct PresetBankStandIn
{
};
