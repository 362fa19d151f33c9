/*
 * Produces one fully populated transition mutation record from four caller values, with fixed
 * valid values for the rest, so a test can start from a record that passes and then change a
 * single field.
 */
#pragma once

// A saved transition record of the interface with every check satisfied.

#include "orvex/runtime/transitions.h"

#include <cstdint>

namespace OrvexTransitionTest
{

inline OrvexRuntimeCoreSavedSceneTransitionMutationArgs
SavedTransitionRecord(const char16_t* collectionId, const char16_t* name, std::uint32_t kind, std::uint32_t durationMs)
{
    // Value initialization zeroes the fields that are not assigned below, so they hold no leftover
    // stack bytes.
    OrvexRuntimeCoreSavedSceneTransitionMutationArgs args{};
    args.size = sizeof(args);
    args.collectionId = collectionId;
    args.name = name;
    args.transitionKind = kind;
    args.durationMs = durationMs;
    args.easing = 1;
    args.direction = 1;
    args.swipeIn = 1;
    args.color = u"#FF000000";
    args.switchPoint = 0.5;
    args.lumaWipeName = u"Linear Horizontal";
    args.lumaSoftness = 0.03;
    args.shader.preset = 1;
    args.shader.swapBackgroundColor = u"#FF000000";
    args.shader.pageColor = u"#FFFFFFFF";
    args.browser.url = u"https://example.com/";
    args.browser.localFilePath = u"";
    args.browser.customCss = u"";
    args.browser.frameRate = 30;
    args.browser.pagePermissionLevel = 1;
    args.browser.transitionPointPercent = 50.0;
    args.browser.audioVolumePercent = 100.0;
    args.stingerPointType = 1;
    // The nested move record carries a size of its own; its remaining fields stay zero.
    args.move.size = sizeof(args.move);
    args.isActive = 1;
    return args;
}

} // namespace OrvexTransitionTest
