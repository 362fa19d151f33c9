// One frame of each motion graphics kind as the render snapshot the renderer draws:
// waiting states, failures and the subtitle text rules.
#include "runtime/media/providers/SourceProviderLiveCaptionStore.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motionsources/MotionGraphicsRenderSnapshots.h"
#include "tests/motionsources/support/MotionSourcesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace Orvex::Tests::MotionSources
{
namespace
{

namespace M = Native::Motion;
namespace S = Native::Motion::Sources;
namespace P = Native::Runtime::Providers;
using S::MotionGraphicsProviderKind;

// Starts from an image element record and turns it into a rectangle, so the image's properties
// have to be replaced with the rectangle's defaults. The same 200 by 100 goes into both the record
// and the defaults, which keeps the two in agreement.
M::MotionTemplateDocumentSnapshot BoxDocument()
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    M::MotionTemplateDocumentNodeRecord box = ImageElement(L"box", L"");
    box.ElementKind = L"Rectangle";
    box.Width = 200;
    box.Height = 100;
    box.Properties = M::DefaultElementProperties(L"Rectangle", 200, 100);
    document.Nodes.push_back(box);
    return document;
}

class MotionTemplateSnapshot : public MotionLibraryFixture
{
protected:
    // Runs one frame build for a single moment. The inputs take the settings, session, context and
    // cache by address, so a braced settings list written in a call is enough: it lives until the
    // whole call expression has ended. Snapshot and detail belong to the caller, who can pass the
    // same pair to several builds.
    P::SourceProviderResult Build(MotionGraphicsProviderKind kind, const P::SourceProviderSettings& settings,
                                  double elapsedSeconds, M::MotionDesignerRenderSnapshot& snapshot, std::wstring& detail,
                                  const P::ISourceProviderLiveCaptionSource* captions = nullptr)
    {
        S::MotionGraphicsFrameInputs inputs;
        inputs.kind = kind;
        inputs.session = &Session();
        inputs.settings = &settings;
        inputs.renderContext = &context_;
        inputs.runtimeContext.elapsedSeconds = elapsedSeconds;
        // Both clocks get the same value, as if the current phase had begun at time zero.
        inputs.runtimeContext.phaseElapsedSeconds = elapsedSeconds;
        inputs.runtimeContext.phase = 1;
        // A recognisable value that the show delay test reads back from the snapshot.
        inputs.runtimeContext.frameIndex = 12;
        inputs.liveCaptionSource = captions;
        inputs.packageDocumentCache = &cache_;
        return S::BuildRenderSnapshotForKind(inputs, snapshot, detail);
    }

    // As constructed it has no layout and is not a preview; a test that needs something else
    // changes it before calling Build. Each test gets a fresh fixture object, so such a change
    // does not reach the next test.
    P::SourceProviderRuntimeRenderContext context_;
    M::Sources::MotionTemplatePackageDocumentCache cache_;
};

TEST_F(MotionTemplateSnapshot, AShowDelayKeepsTheTemplateHiddenUntilItPasses)
{
    WritePackage(L"Motion Graphic", L"box", BoxDocument());
    const P::SourceProviderSettings settings = {Text(L"templateId", L"box"), Int(L"showDelay.seconds", 5)};
    M::MotionDesignerRenderSnapshot snapshot;
    std::wstring detail;
    // 4.5 s lies inside the 5 s delay. Waiting is a successful result with an empty snapshot, not
    // an error.
    ASSERT_TRUE(Build(MotionGraphicsProviderKind::MotionTemplate, settings, 4.5, snapshot, detail).Succeeded());
    EXPECT_EQ(detail, L"Motion Template is waiting to show.");
    EXPECT_TRUE(snapshot.Elements.empty());
    // The index is filled in even when there is nothing to draw.
    EXPECT_EQ(snapshot.FrameIndex, 12u);

    // 5.5 s is past the delay. The snapshot and the detail still hold the waiting frame, so this
    // build must replace both.
    ASSERT_TRUE(Build(MotionGraphicsProviderKind::MotionTemplate, settings, 5.5, snapshot, detail).Succeeded());
    EXPECT_EQ(detail, L"Motion Template frame prepared on the GPU render path.");
    EXPECT_FALSE(snapshot.Elements.empty());
    EXPECT_TRUE(snapshot.RenderSettings.Configured);
    EXPECT_EQ(snapshot.RenderSettings.FrameRateNumerator, 60u) << "without a layout the frame runs at 60/1";

    // At 0.0 s the full 5 s delay is still ahead, so only the preview flag can account for the
    // elements that appear.
    context_.isPreview = true;
    ASSERT_TRUE(Build(MotionGraphicsProviderKind::MotionTemplate, settings, 0.0, snapshot, detail).Succeeded());
    EXPECT_FALSE(snapshot.Elements.empty()) << "a preview never waits";
}

TEST_F(MotionTemplateSnapshot, ATemplateMustBeSelectedAndInTheLibrary)
{
    M::MotionDesignerRenderSnapshot snapshot;
    std::wstring detail;
    ASSERT_TRUE(Build(MotionGraphicsProviderKind::MotionTemplate, {}, 1.0, snapshot, detail).Succeeded());
    EXPECT_EQ(detail, L"No Motion Template selected.");
    // An empty selection counts as success, while an id without a package yields a result with its
    // own key and message.
    const P::SourceProviderResult missing =
        Build(MotionGraphicsProviderKind::MotionTemplate, {Text(L"templateId", L"gone")}, 1.0, snapshot, detail);
    EXPECT_EQ(missing.messageKey, L"native.MotionGraphicsSourceProviders.0899d9b523c3");
    EXPECT_EQ(missing.message, L"Selected Motion Template is not available.");
    // The cast produces a kind the builder has no case for, which must come back as an ordinary
    // result.
    const P::SourceProviderResult unknown =
        Build(static_cast<MotionGraphicsProviderKind>(7), {}, 1.0, snapshot, detail);
    EXPECT_EQ(unknown.message, L"Motion graphics source type is unavailable.");
}

TEST_F(MotionTemplateSnapshot, InactiveDynamicContentWaits)
{
    WritePackage(L"Motion Graphic", L"box", BoxDocument());
    M::MotionDesignerRenderSnapshot snapshot;
    std::wstring detail;
    // The package exists and no show delay is set, so the inactive flag alone keeps the elements
    // away.
    ASSERT_TRUE(Build(MotionGraphicsProviderKind::MotionTemplate,
                      {Text(L"templateId", L"box"), Flag(L"__orvexDynamicContentActive", false)}, 1.0, snapshot, detail)
                    .Succeeded());
    EXPECT_EQ(detail, L"Waiting for dynamic content.");
    EXPECT_TRUE(snapshot.Elements.empty());
}

TEST_F(MotionTemplateSnapshot, ASubtitleWaitsForItsTemplateAndItsCaptions)
{
    M::MotionDesignerRenderSnapshot snapshot;
    std::wstring detail;
    ASSERT_TRUE(Build(MotionGraphicsProviderKind::Subtitle, {}, 0.0, snapshot, detail).Succeeded());
    EXPECT_EQ(detail, L"No Subtitle Template selected.");
    // The canvas already has its size while no template is selected.
    EXPECT_EQ(snapshot.CanvasHeight, 240u);
    // A missing subtitle template has a different message key from a missing motion template.
    EXPECT_EQ(Build(MotionGraphicsProviderKind::Subtitle, {Text(L"templateId", L"gone")}, 0.0, snapshot, detail).messageKey,
              L"native.MotionGraphicsSourceProviders.bbeef92af42e");

    WritePackage(L"Subtitle", L"captions", BoxDocument());
    P::SourceProviderLiveCaptionStore captions;
    // The template is found but the store is still empty, so the build succeeds and waits.
    ASSERT_TRUE(Build(MotionGraphicsProviderKind::Subtitle, {Text(L"templateId", L"captions")}, 0.0, snapshot, detail,
                      &captions)
                    .Succeeded());
    EXPECT_EQ(detail, L"Subtitle Template is waiting for live caption text.");

    P::SourceProviderLiveCaptionSnapshot caption;
    // None of the settings here name a caption stream, so the builder must find this one without
    // being told.
    caption.streamId = L"Master";
    caption.captionText = L"hello there";
    caption.state = 5;
    captions.Update(caption);
    // The caption is in the store by now, so the waiting text can come only from the switch.
    ASSERT_TRUE(Build(MotionGraphicsProviderKind::Subtitle,
                      {Text(L"templateId", L"captions"), Flag(L"liveCaptionsEnabled", false)}, 0.0, snapshot, detail,
                      &captions)
                    .Succeeded());
    EXPECT_EQ(detail, L"Subtitle Template is waiting for live caption text.") << "captions switched off";
    // The same call as the first one with captions; only the store's content has changed, and now
    // a frame is prepared.
    ASSERT_TRUE(Build(MotionGraphicsProviderKind::Subtitle, {Text(L"templateId", L"captions")}, 0.0, snapshot, detail,
                      &captions)
                    .Succeeded());
    EXPECT_EQ(detail, L"Subtitle Template frame prepared from live captions on the GPU render path.");
}

TEST(SubtitleSource, TheProfanityFilterStarsOnlyTheListedWordsWhereTheyStand)
{
    // Words are compared whole, without regard to case, and split at white space, so the
    // exclamation mark keeps "shit!" from matching. In "ashit shit" a plain search would hit index
    // 1, inside the first word, but the stars belong at index 6. Each match gets as many stars as
    // it has letters, and the double space in the sixth case survives.
    const struct
    {
        const wchar_t* text;
        const wchar_t* filtered;
    } cases[] = {
        // The listed word inside an earlier, unrelated word is left alone.
        {L"ashit shit", L"ashit ****"},
        {L"shit and shit", L"**** and ****"},
        {L"Shit happens", L"**** happens"},
        {L"BITCH", L"*****"},
        {L"oh shit!", L"oh shit!"},
        {L"asshole  fuck", L"*******  ****"},
        {L"shitake", L"shitake"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(S::FilterSubtitleProfanity(c.text), c.filtered) << Narrow(c.text);
    }
}

TEST(SubtitleSource, TheWindowFollowsTheCurrentWordAndBreaksLines)
{
    S::SubtitleSettings subtitle;
    subtitle.maxCharactersPerLine = 20;
    subtitle.maxSubtitleLines = 2;
    std::wstring text;
    // Thirty one-letter words with 29 spaces make 59 characters, more than the 40 that two lines
    // of 20 can show, so the text has to be windowed.
    for (int index = 0; index < 30; ++index)
    {
        text += (index == 0 ? L"" : L" ") + std::wstring(1, static_cast<wchar_t>(L'a' + index % 26));
    }
    // With the word at index 10 current at 4.3 s, 100 s is far beyond the end of the text, and the
    // limits must hold there too.
    for (const double elapsed : {0.0, 4.3, 12.7, 100.0})
    {
        const std::wstring shown = S::WindowSubtitleText(text, subtitle, elapsed);
        // Ten letters and nine spaces fill 19 characters of a line, so two such lines and their
        // break come to 39.
        EXPECT_LE(shown.size(), 40u) << elapsed;
        std::size_t line = 0;
        for (const wchar_t c : shown)
        {
            // The count restarts at a break, so the break itself is not charged to either line.
            line = c == L'\n' ? 0 : line + 1;
            EXPECT_LE(line, 20u);
        }
    }
    // The word at 4.3 s (the tenth, "k") is on screen.
    const std::wstring shown = S::WindowSubtitleText(text, subtitle, 4.3);
    // After z the letters start again and reach only d, so k occurs once and finding it identifies
    // one word.
    EXPECT_NE(shown.find(L'k'), std::wstring::npos);
    // Text that fits on one line comes back unchanged, without a break.
    EXPECT_EQ(S::WindowSubtitleText(L"one two", subtitle, 0.0), L"one two");
    // Leading, trailing and repeated white space, tabs and newlines included, yields no empty
    // words.
    EXPECT_EQ(S::SplitWords(L"  one \t two\n"), (std::vector<std::wstring>{L"one", L"two"}));
}

} // namespace
} // namespace Orvex::Tests::MotionSources
