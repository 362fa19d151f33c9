/*
 * Keeps the record behind the transition preview, which plays between two fixed slides.
 * fromSceneId names the slide now shown, and a new preview runs from it to the other one, so
 * finishing a preview must swap the two ids before the next begins. A cut does that swap at once.
 * The record also holds the render settings, which a start can override in part.
 */
#include "runtime/graphics/TransitionPreviewSlides.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace Orvex::Native::Graphics;

const std::wstring kA = L"orvex-transition-preview-slide-a-scene";
const std::wstring kB = L"orvex-transition-preview-slide-b-scene";

GraphicsTransitionStart Start(std::int32_t kind, std::uint64_t generation = 1)
{
    GraphicsTransitionStart start;
    start.kind = kind;
    start.generation = generation;
    return start;
}

TEST(TransitionPreviewRecord, PreviewsRunFromTheShownSlideToTheOther)
{
    SceneRenderTransitionState record;
    BeginTransitionPreviewRecord(record, Start(2, 7));
    EXPECT_EQ(record.fromSceneId, kA);
    EXPECT_EQ(record.toSceneId, kB);
    EXPECT_TRUE(record.running);
    EXPECT_EQ(record.sequence, 7u);
    EXPECT_EQ(record.kind, 2);

    // Started again before the first has finished: the record still shows slide A.
    BeginTransitionPreviewRecord(record, Start(2));
    EXPECT_EQ(record.fromSceneId, kA);
    EXPECT_EQ(record.toSceneId, kB);

    // Once finished the shown slide is B, so the next preview runs back to A.
    std::swap(record.fromSceneId, record.toSceneId);
    record.running = false;
    BeginTransitionPreviewRecord(record, Start(8));
    EXPECT_EQ(record.fromSceneId, kB);
    EXPECT_EQ(record.toSceneId, kA);
    EXPECT_EQ(record.kind, 8);
}

TEST(TransitionPreviewRecord, ACutShowsTheOtherSlideAtOnce)
{
    SceneRenderTransitionState record;
    BeginTransitionPreviewRecord(record, Start(1));
    // A fresh record shows slide A, so one cut leaves B shown with A as the next target, and
    // nothing runs. The second cut returns to A.
    EXPECT_FALSE(record.running);
    EXPECT_EQ(record.fromSceneId, kB);
    EXPECT_EQ(record.toSceneId, kA);
    BeginTransitionPreviewRecord(record, Start(1));
    EXPECT_EQ(record.fromSceneId, kA);
}

TEST(TransitionPreviewRecord, KindsOutsideTheKnownOnesPreviewAsAFadeAndManualIsKept)
{
    // Unknown codes become kind 2, and the manual flag ends up in the record's option field.
    for (const std::int32_t kind : {0, 11, -3})
    {
        SceneRenderTransitionState record;
        GraphicsTransitionStart start = Start(kind);
        start.manual = true;
        BeginTransitionPreviewRecord(record, start);
        EXPECT_EQ(record.kind, 2) << kind;
        EXPECT_TRUE(record.running) << kind;
        EXPECT_TRUE(record.option) << kind;
    }
}

TEST(TransitionPreviewRecord, PerPreviewSettingsReplaceOnlyWhatTheyGive)
{
    SceneRenderTransitionState record;
    SetTransitionPreviewSettings(record, {1280, 720, 10, 20, 30, 40});
    GraphicsTransitionStart start = Start(2);
    start.previewWidth = 1920; // without a height the size stays
    start.previewColorSpace = 5;
    BeginTransitionPreviewRecord(record, start);
    TransitionPreviewRenderSettings settings = TransitionPreviewSettingsOf(record);
    EXPECT_EQ(settings.width, 1280u);
    EXPECT_EQ(settings.height, 720u);
    EXPECT_EQ(settings.pixelFormat, 10u);
    EXPECT_EQ(settings.colorSpace, 5u);
    EXPECT_EQ(settings.colorRange, 30u);
    EXPECT_EQ(settings.transferFunction, 40u);

    // Width 1920 is still set in start. Now that a height comes with it, the pair replaces 1280 by
    // 720.
    start.previewHeight = 1080;
    start.previewPixelFormat = 3;
    start.previewColorRange = 2;
    start.previewTransferFunction = 9;
    BeginTransitionPreviewRecord(record, start);
    settings = TransitionPreviewSettingsOf(record);
    EXPECT_EQ(settings.width, 1920u);
    EXPECT_EQ(settings.height, 1080u);
    EXPECT_EQ(settings.pixelFormat, 3u);
    EXPECT_EQ(settings.colorRange, 2u);
    EXPECT_EQ(settings.transferFunction, 9u);
}

} // namespace
