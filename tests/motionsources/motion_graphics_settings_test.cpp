// The catalog entries, the settings checks and the setting readers of the motion
// graphics sources, over a motion session with a small temporary template library.
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/motionsources/MotionCustomEventRules.h"
#include "runtime/motionsources/MotionGraphicsSettingReaders.h"
#include "runtime/motionsources/MotionGraphicsSettingsValidation.h"
#include "runtime/motionsources/MotionGraphicsSourceProviderInstance.h"
#include "runtime/motionsources/MotionGraphicsSourceProviders.h"
#include "runtime/motionsources/MotionTemplateSourceSettings.h"
#include "runtime/motionsources/SubtitleAndCameraGridSettings.h"
#include "tests/motionsources/support/MotionSourcesFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Tests::MotionSources
{
namespace
{

namespace S = Native::Motion::Sources;
namespace P = Native::Runtime::Providers;
using S::MotionGraphicsProviderKind;

// Checks which settings the motion graphics sources offer, accept and parse: catalog entries from
// the factory, validation by source kind, then the readers for templates, subtitles, camera grids
// and custom event rules. Settings are flat lists of typed key and value entries, so a case can
// turn on an entry's kind as much as on its value. Validation answers with a result and a message,
// while the template, subtitle and grid parsers clamp or fall back to defaults. Find returns a
// pointer into the list it is given, or null for an absent key, so that list must outlive the
// pointer.
const P::SourceProviderSetting* Find(const P::SourceProviderSettings& settings, const std::wstring& key)
{
    for (const auto& setting : settings)
    {
        if (setting.key == key)
        {
            return &setting;
        }
    }
    return nullptr;
}

class MotionGraphicsSourceCatalog : public MotionLibraryFixture
{
};

TEST_F(MotionGraphicsSourceCatalog, EachKindListsItsDefaultsInOrder)
{
    // The count and the last key together pin the end of each default list: a setting appended
    // changes both, and one inserted earlier changes the count alone.
    const struct
    {
        MotionGraphicsProviderKind kind;
        const wchar_t* key;
        std::uint32_t type;
        std::size_t defaults;
        const wchar_t* last;
    } cases[] = {
        {MotionGraphicsProviderKind::MotionTemplate, L"MotionTemplate", 20, 17, L"templateOverride.effect.count"},
        {MotionGraphicsProviderKind::Widget, L"Widget", 87, 6, L"widget.elementVisibility"},
        {MotionGraphicsProviderKind::Subtitle, L"Subtitle", 34, 17, L"profanityFilter"},
        {MotionGraphicsProviderKind::DynamicCameraGrid, L"DynamicCameraGrid", 25, 14, L"containerPadding"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.key));
        const P::SourceProviderCatalogEntry entry = S::MotionGraphicsSourceProviderFactory::EntryForKind(c.kind, &Session());
        EXPECT_EQ(entry.providerKey, c.key);
        EXPECT_EQ(entry.sourceTypeName, c.key);
        EXPECT_EQ(entry.sourceTypeValue, c.type);
        EXPECT_EQ(entry.capabilities, 1u);
        EXPECT_EQ(entry.videoDeliveryFlags, 2u);
        EXPECT_EQ(entry.audioDeliveryFlags, 0u);
        // This has to stop the test on a mismatch, because back() on an empty list is undefined.
        ASSERT_EQ(entry.defaultSettings.size(), c.defaults);
        EXPECT_EQ(entry.defaultSettings.back().key, c.last);
    }
    // The value 4 matches none of the four kinds above. The factory still answers, with a general
    // display name but without a key or defaults.
    const P::SourceProviderCatalogEntry outOfRange =
        S::MotionGraphicsSourceProviderFactory::EntryForKind(static_cast<MotionGraphicsProviderKind>(4), &Session());
    EXPECT_TRUE(outOfRange.providerKey.empty());
    EXPECT_EQ(outOfRange.displayName, L"Motion Graphics");
    EXPECT_TRUE(outOfRange.defaultSettings.empty());
}

// Stands in for the renderer that registration asks for. It reports success without touching the
// sink or the message, which is enough because these tests never render.
class NoFrames final : public S::IMotionGraphicsGpuFrameRenderer
{
public:
    P::SourceProviderResult RenderAndSubmitMotionGraphicsFrame(const std::wstring&, const std::wstring&,
                                                               const std::wstring&, Native::Motion::MotionDesignerRenderSnapshot,
                                                               Native::Runtime::Av::IRuntimeVideoSink&, std::uint64_t,
                                                               std::uint64_t, std::wstring&) override
    {
        return P::OkProviderResult();
    }
};

// The catalog lists providers by key, so the order shows in where a refused
// registration stops: a kind taken beforehand ends the run, and only the kinds
// before it in the order were registered.
TEST_F(MotionGraphicsSourceCatalog, TheFourKindsRegisterInTheirOrder)
{
    const std::vector<std::pair<MotionGraphicsProviderKind, std::wstring>> order = {
        {MotionGraphicsProviderKind::MotionTemplate, L"MotionTemplate"},
        {MotionGraphicsProviderKind::Widget, L"Widget"},
        {MotionGraphicsProviderKind::Subtitle, L"Subtitle"},
        {MotionGraphicsProviderKind::DynamicCameraGrid, L"DynamicCameraGrid"},
    };
    NoFrames renderer;
    // With taken at 2, Subtitle is registered first. The run then adds MotionTemplate and Widget
    // and is refused at Subtitle, so the catalog holds those three and DynamicCameraGrid is
    // missing.
    for (std::size_t taken = 0; taken < order.size(); ++taken)
    {
        SCOPED_TRACE(Narrow(order[taken].second));
        // Each round needs a new catalog, since kinds left from the round before would stop the
        // run too early. Built with false it starts empty, as the count of four at the end
        // confirms.
        P::SourceProviderCatalog catalog(false);
        ASSERT_TRUE(catalog
                        .RegisterProvider(std::make_shared<S::MotionGraphicsSourceProviderFactory>(
                            order[taken].first, &Session(), &renderer))
                        .Succeeded());
        EXPECT_TRUE(S::RegisterMotionGraphicsSourceProviders(catalog, Session(), renderer).Failed());
        std::set<std::wstring> registered;
        for (const P::SourceProviderCatalogEntry& entry : catalog.RegisteredProviders())
        {
            registered.insert(entry.providerKey);
        }
        // The kind taken beforehand is in the catalog whatever the run does, so it is always
        // expected; with taken at 0 it is the only one.
        std::set<std::wstring> expected{order[taken].second};
        for (std::size_t before = 0; before < taken; ++before)
        {
            expected.insert(order[before].second);
        }
        EXPECT_EQ(registered, expected);
    }
    P::SourceProviderCatalog catalog(false);
    ASSERT_TRUE(S::RegisterMotionGraphicsSourceProviders(catalog, Session(), renderer).Succeeded());
    EXPECT_EQ(catalog.RegisteredProviders().size(), 4u);
}

TEST_F(MotionGraphicsSourceCatalog, DefaultsKeepTheirKinds)
{
    const auto entry = S::MotionGraphicsSourceProviderFactory::EntryForKind(MotionGraphicsProviderKind::MotionTemplate,
                                                                            &Session());
    // The row is Text although its default looks like a number, while the interval below is a true
    // integer. The kind matters because an integer reader treats a Text entry as unusable and
    // returns its fallback.
    const P::SourceProviderSetting* row = Find(entry.defaultSettings, L"dataBinding.row");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, P::SourceProviderSettingKind::Text);
    EXPECT_EQ(row->textValue, L"0");
    const P::SourceProviderSetting* interval = Find(entry.defaultSettings, L"manualData.intervalSeconds");
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(interval->kind, P::SourceProviderSettingKind::Int64);
    EXPECT_EQ(interval->intValue, 5);
}

TEST_F(MotionGraphicsSourceCatalog, TheSubtitleHeightAndOptionsComeFromTheLibraryWhenThereIsOne)
{
    // The two entries are asked for in the same way except for the session pointer, so a
    // difference between them comes from the library.
    const auto withSession =
        S::MotionGraphicsSourceProviderFactory::EntryForKind(MotionGraphicsProviderKind::Subtitle, &Session());
    const auto withoutSession =
        S::MotionGraphicsSourceProviderFactory::EntryForKind(MotionGraphicsProviderKind::Subtitle, nullptr);
    EXPECT_EQ(Find(withSession.defaultSettings, L"templateHeight")->intValue, 240);
    EXPECT_EQ(Find(withoutSession.defaultSettings, L"templateHeight")->intValue, 1080);
    // These defaults must not depend on the session, so both entries are held to the same values.
    for (const auto* entry : {&withSession, &withoutSession})
    {
        EXPECT_EQ(Find(entry->defaultSettings, L"audioBus")->textValue, L"Master");
        EXPECT_EQ(Find(entry->defaultSettings, L"language")->textValue, L"en");
        EXPECT_EQ(Find(entry->defaultSettings, L"model")->textValue, L"");
    }
}

TEST_F(MotionGraphicsSourceCatalog, ACreatedSourceTakesItsEventTriggerBaselineFromItsSettings)
{
    // A real number is rounded with halves going away from zero, so 2.5 gives 3 and -2.5 gives -3.
    // Text is not converted, even when it reads as a number, and NaN has no integer value; both
    // leave the baseline at 0.
    const struct
    {
        P::SourceProviderSetting setting;
        std::int64_t baseline;
    } cases[] = {
        {Real(L"activeEventTriggerRevision", 2.5), 3},
        {Real(L"activeEventTriggerRevision", -2.5), -3},
        {Int(L"activeEventTriggerRevision", 9), 9},
        {Text(L"activeEventTriggerRevision", L"4"), 0},
        {Real(L"activeEventTriggerRevision", std::numeric_limits<double>::quiet_NaN()), 0},
    };
    // The renderer may be null here because the sources are created and described but never asked
    // for a frame.
    S::MotionGraphicsSourceProviderFactory factory(MotionGraphicsProviderKind::MotionTemplate, &Session(), nullptr);
    for (const auto& c : cases)
    {
        P::SourceProviderCreateContext context;
        context.source.id = L"source-1";
        context.source.provider_key = L"MotionTemplate";
        context.settings = {c.setting};
        auto instance = factory.CreateProvider(context);
        // The trigger revision is read through the concrete type, hence the cast. The pointer is
        // borrowed from instance, which has to stay alive for the checks below.
        auto* motion = dynamic_cast<S::MotionGraphicsSourceProviderInstance*>(instance.get());
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(motion->EventTriggerRevision(), c.baseline);
        EXPECT_EQ(motion->Health().state, P::SourceProviderHealthState::Ready);
        EXPECT_EQ(motion->Health().statusText, L"Motion Template ready.");
        const P::SourceProviderDescriptor descriptor = motion->DescribeSourceProvider();
        EXPECT_EQ(descriptor.sourceTypeValue, 20u);
        // The descriptor gives the id as a pointer with a length, so it is copied by length into a
        // UTF-16 string and no terminator is relied on.
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(descriptor.sourceId.data), descriptor.sourceId.length),
                  u"source-1");
    }
}

class MotionGraphicsSourceValidation : public MotionLibraryFixture
{
protected:
    // Runs the check against the fixture's session. The default context has no layout, so size
    // checks then fall on the stored width and height.
    P::SourceProviderResult Validate(MotionGraphicsProviderKind kind, const P::SourceProviderSettings& settings,
                                     const P::SourceProviderRuntimeRenderContext& context = {})
    {
        return S::ValidateSettingsByKind(kind, Session(), settings, context);
    }
};

// Auto hide accepts 0 or a multiple of 5 up to 600. The value 605 is a multiple but too large, and
// -5 is a multiple but negative, so the range and the step are each tested on their own.
TEST_F(MotionGraphicsSourceValidation, AutoHideAndShowDelayTakeNoneOrFiveSecondSteps)
{
    // The show delay is rounded before its step is checked: 7.5 becomes 8 and is refused, while
    // 9.6 becomes 10 and passes. Text and infinity pass because they count as no delay being set.
    const struct
    {
        P::SourceProviderSetting setting;
        const wchar_t* key; // empty: passes
    } cases[] = {
        {Int(L"autoHide.seconds", 0), L""},
        {Int(L"autoHide.seconds", 5), L""},
        {Int(L"autoHide.seconds", 600), L""},
        {Int(L"autoHide.seconds", 3), L"motion.autoHide.invalid"},
        {Int(L"autoHide.seconds", 601), L"motion.autoHide.invalid"},
        {Int(L"autoHide.seconds", 602), L"motion.autoHide.invalid"},
        {Int(L"autoHide.seconds", -5), L"motion.autoHide.invalid"},
        {Int(L"autoHide.seconds", 605), L"motion.autoHide.invalid"},
        {Real(L"showDelay.seconds", 7.5), L"motion.source.showDelay.invalid"},
        {Real(L"showDelay.seconds", 9.6), L""},
        {Text(L"showDelay.seconds", L"3"), L""},
        {Real(L"showDelay.seconds", std::numeric_limits<double>::infinity()), L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.setting.key));
        const P::SourceProviderResult result = Validate(MotionGraphicsProviderKind::MotionTemplate, {c.setting});
        EXPECT_EQ(result.messageKey, c.key);
        // An empty expected key stands for success, so the key and the outcome must agree. That
        // holds for this table but not for size errors, which fail without a key.
        EXPECT_EQ(result.Failed(), std::wstring(c.key) != L"");
    }
    EXPECT_EQ(Validate(MotionGraphicsProviderKind::MotionTemplate, {Int(L"autoHide.seconds", 3)}).message,
              L"Choose None or an auto-hide duration from 5 to 600 seconds in steps of 5.");
}

TEST_F(MotionGraphicsSourceValidation, AWidgetVisibilityMapMustBeAReadableText)
{
    const P::SourceProviderResult mistyped =
        Validate(MotionGraphicsProviderKind::Widget, {Int(L"widget.elementVisibility", 1), Int(L"autoHide.seconds", 3)});
    EXPECT_EQ(mistyped.messageKey, L"motion.widget.visibility.invalid") << "checked before the auto hide";
    // The right kind is not enough: this is Text, but it holds an array where an object of flags
    // is needed.
    EXPECT_EQ(Validate(MotionGraphicsProviderKind::Widget, {Text(L"widget.elementVisibility", L"[true]")}).messageKey,
              L"motion.widget.visibility.invalid");
    EXPECT_TRUE(Validate(MotionGraphicsProviderKind::Widget, {Text(L"widget.elementVisibility", L"{\"a\":false}")})
                    .Succeeded());
    EXPECT_TRUE(Validate(MotionGraphicsProviderKind::MotionTemplate, {Int(L"widget.elementVisibility", 1)}).Succeeded())
        << "templates do not read the map";
}

TEST_F(MotionGraphicsSourceValidation, SizesOutsideTheRangeNameTheSourceKind)
{
    // No layout is passed, so the stored width of 0 is the size being checked, and it lies just
    // below the lower limit of 1.
    const P::SourceProviderResult subtitle =
        Validate(MotionGraphicsProviderKind::Subtitle, {Int(L"templateWidth", 0)});
    EXPECT_EQ(subtitle.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(subtitle.message, L"Subtitle source size is outside the supported 1..8192 range.");
    // Size errors carry no message key, so the text is the only place where the source kind can be
    // told.
    EXPECT_TRUE(subtitle.messageKey.empty());

    P::SourceProviderRuntimeRenderContext layout;
    layout.hasLayout = true;
    layout.canvasWidth = 1280;
    layout.canvasHeight = 720;
    EXPECT_TRUE(Validate(MotionGraphicsProviderKind::Subtitle, {Int(L"templateWidth", 0)}, layout).Succeeded())
        << "a layout's canvas stands for the stored size";
    EXPECT_EQ(Validate(MotionGraphicsProviderKind::MotionTemplate, {Int(L"templateHeight", 9000)}).message,
              L"Motion Template source size is outside the supported 1..8192 range.");
    // Camera grids keep their size under width, not under templateWidth as the subtitle source
    // does.
    EXPECT_EQ(Validate(MotionGraphicsProviderKind::DynamicCameraGrid, {Int(L"width", -1)}).message,
              L"Dynamic Camera Grid source size is outside the supported 1..8192 range.");
}

TEST_F(MotionGraphicsSourceValidation, TemplatesMustBeInTheLibraryAndOfTheRightKind)
{
    WritePackage(L"Motion Graphic", L"lower", LayerDocument());
    // The widget package differs from the first one in both its folder and its flag, so this test
    // does not show which of the two decides the kind.
    Native::Motion::MotionTemplateDocumentSnapshot widget = LayerDocument();
    widget.WidgetTemplate = true;
    WritePackage(L"Widgets", L"ticker", widget);

    EXPECT_TRUE(Validate(MotionGraphicsProviderKind::MotionTemplate, {Text(L"templateId", L"lower")}).Succeeded());
    // An id of nothing but spaces counts as no template chosen, so it is not reported as missing.
    EXPECT_TRUE(Validate(MotionGraphicsProviderKind::MotionTemplate, {Text(L"templateId", L"   ")}).Succeeded());
    const P::SourceProviderResult missing =
        Validate(MotionGraphicsProviderKind::MotionTemplate, {Text(L"templateId", L"gone")});
    EXPECT_EQ(missing.messageKey, L"native.MotionGraphicsSourceProviders.f4a5d6ee1c08");
    EXPECT_EQ(missing.message, L"Selected Motion Template is not available.");
    EXPECT_EQ(Validate(MotionGraphicsProviderKind::Widget, {Text(L"templateId", L"lower")}).messageKey,
              L"native.MotionGraphicsSourceProviders.f4a5d6ee1c08")
        << "a motion graphic is no widget";
    EXPECT_TRUE(Validate(MotionGraphicsProviderKind::Widget, {Text(L"templateId", L"ticker")}).Succeeded());

    // The selected template passes on its own, as the check above shows, so the refusal comes from
    // the rule, whose template entry names x and not ticker.
    const P::SourceProviderSettings foreignRule = {
        Text(L"templateId", L"ticker"),          Int(L"customEvents.count", 1),
        Text(L"customEvents.0.template", L"x"),  Text(L"customEvents.0.event", L"e"),
        Text(L"customEvents.0.mode", L"widget"), Text(L"customEvents.0.field", L"stats.statistics.likes"),
    };
    EXPECT_EQ(Validate(MotionGraphicsProviderKind::Widget, foreignRule).messageKey,
              L"motion.customEvents.invalid.MotionGraphicsSourceProviders.ValidateSettingsByKind");
    // A subtitle source reports a missing template under a key of its own, so callers cannot match
    // one key for all kinds.
    EXPECT_EQ(Validate(MotionGraphicsProviderKind::Subtitle, {Text(L"templateId", L"gone")}).messageKey,
              L"native.3f2f31c200f07acd");
}

TEST_F(MotionGraphicsSourceValidation, CameraGridsCheckTheirGuestGraphicSwitch)
{
    // The integer 1 is not taken as true; the switch must be stored as a flag.
    EXPECT_EQ(Validate(MotionGraphicsProviderKind::DynamicCameraGrid, {Int(L"useLocalInfoGraphics", 1)}).messageKey,
              L"native.ecbd8a78202f11ce.MotionGraphicsSourceProviders.ValidateSettingsByKind");
    // With the switch off, the missing guest graphic does not matter. The next check turns it on
    // with the same id and is refused.
    EXPECT_TRUE(Validate(MotionGraphicsProviderKind::DynamicCameraGrid,
                         {Flag(L"useLocalInfoGraphics", false), Text(L"infoTemplate.id", L"gone")})
                    .Succeeded());
    EXPECT_EQ(Validate(MotionGraphicsProviderKind::DynamicCameraGrid,
                       {Flag(L"useLocalInfoGraphics", true), Text(L"infoTemplate.id", L"gone")})
                  .messageKey,
              L"native.7ca13e79aea424d0");
}

TEST_F(MotionGraphicsSourceValidation, AnUnknownKindIsRefused)
{
    // The settings are empty, so the kind is the only thing left to refuse.
    const P::SourceProviderResult result = Validate(static_cast<MotionGraphicsProviderKind>(4), {});
    EXPECT_EQ(result.messageKey, L"native.d35cac51f3e9e850");
    EXPECT_EQ(result.message, L"Unknown Motion graphics source type.");
}

// Builds a JSON object of distinct names, so the decoded map has as many entries as were asked
// for. Two members give {"e0":true,"e1":true}, and none give {}.
std::wstring VisibilityObject(std::size_t members)
{
    std::wstring text = L"{";
    for (std::size_t index = 0; index < members; ++index)
    {
        text += (index == 0 ? L"\"e" : L",\"e") + std::to_wstring(index) + L"\":true";
    }
    return text + L"}";
}

TEST(MotionGraphicsSourceWidgetVisibility, DecodesBoundedObjectsOfFlags)
{
    // This is the longest name that decodes; one more letter makes 257 and is refused. The member
    // limit is tested in the same way, with 512 accepted and 513 refused.
    const std::wstring longName(256, L'n');
    const struct
    {
        std::wstring text;
        bool decodes;
        std::size_t members;
    } cases[] = {
        {L"", true, 0},
        {L"{}", true, 0},
        {L"{\"title\":false,\"logo\":true}", true, 2},
        {L"[]", false, 0},
        {L"{\"title\":1}", false, 0},
        {VisibilityObject(512), true, 512},
        {VisibilityObject(513), false, 0},
        {L"{\"" + longName + L"\":true}", true, 1},
        {L"{\"" + longName + L"n\":true}", false, 0},
        {L"{\"\":true}", false, 0},
        {std::wstring(1, static_cast<wchar_t>(0xD800)), false, 0},
    };
    for (const auto& c : cases)
    {
        // The trace is cut to 40 characters because some cases run to thousands. Starting at 0
        // keeps substr valid for the empty text as well.
        SCOPED_TRACE(Narrow(c.text.substr(0, 40)));
        // The map starts with an old entry to show that decoding replaces the contents. Refused
        // text must leave it empty too, which is why those cases expect 0 members.
        std::map<std::wstring, bool> visibility = {{L"stale", true}};
        EXPECT_EQ(Native::Core::DecodeWidgetVisibility(c.text, visibility), c.decodes);
        EXPECT_EQ(visibility.size(), c.members);
    }
    // The limit counts the raw text, spaces included: 2 + 32766 makes 32768 characters and
    // decodes, while one more space is refused although the object is the same.
    std::wstring padded = L"{}" + std::wstring(32766, L' ');
    std::map<std::wstring, bool> visibility;
    EXPECT_TRUE(Native::Core::DecodeWidgetVisibility(padded, visibility));
    EXPECT_FALSE(Native::Core::DecodeWidgetVisibility(padded + L" ", visibility));
}

TEST(MotionGraphicsSourceSettingReaders, IntegersRoundHalvesAwayFromZero)
{
    // Rounding to even would give -2 here and 2 on the next line, so halves show which rule is in
    // use.
    EXPECT_EQ(S::IntSetting({Real(L"n", -2.5)}, L"n", 7), -3);
    EXPECT_EQ(S::IntSetting({Real(L"n", 2.5)}, L"n", 7), 3);
    // NaN has no integer value, so the caller's fallback of 7 comes back.
    EXPECT_EQ(S::IntSetting({Real(L"n", std::nan(""))}, L"n", 7), 7);
    EXPECT_EQ(S::IntSetting({Text(L"n", L"1"), Int(L"n", 4)}, L"n", 7), 7) << "only the first entry counts";
}

TEST(MotionTemplateSettings, ReadsEveryGroupWithItsLimits)
{
    const P::SourceProviderRuntimeRenderContext context;
    // An empty list shows the defaults by themselves, which is what an absent or unusable entry
    // falls back to below.
    const S::MotionTemplateSettings empty = S::ParseMotionTemplateSettings({}, context, false);
    EXPECT_EQ(empty.templateWidth, 1920u);
    EXPECT_EQ(empty.templateHeight, 1080u);
    EXPECT_EQ(empty.dataBindingRow, L"0");
    EXPECT_EQ(empty.manualIntervalSeconds, 5);
    EXPECT_FALSE(empty.dynamicContentKeyPresent);

    // Of the three element slots only the first survives: slot 1 has no node id and slot 2 carries
    // key 10001. Several other entries are wrong on purpose in kind, spelling or range, to show
    // that the parser passes over them and goes on.
    const P::SourceProviderSettings settings = {
        Int(L"templateWidth", 5'000'000'000),
        Real(L"templateHeight", 720.0),
        Real(L"showDelay.seconds", 2.5),
        Int(L"templateOverride.element.count", 3),
        Text(L"templateOverride.element.0.nodeId", L" title "),
        Int(L"templateOverride.element.0.key", 4),
        Text(L"templateOverride.element.0.value", L" -30"),
        Int(L"templateOverride.element.1.key", 4),
        Text(L"templateOverride.element.2.nodeId", L"logo"),
        Int(L"templateOverride.element.2.key", 10001),
        Text(L"dataSource.mode", L"  DataBinding "),
        Text(L"dataSource.live", L"false"),
        Real(L"field.Score", 0.1),
        Flag(L"field.Live", true),
        Text(L"field.   ", L"skipped"),
        Text(L"Field.Name", L"not a field"),
        Int(L"manualData.intervalSeconds", 7200),
        Int(L"manualData.count", 2),
        Int(L"manualData.0.field.count", 1),
        Text(L"manualData.0.field.0.key", L"  "),
        Int(L"manualData.1.field.count", 1),
        Text(L"manualData.1.field.0.key", L" Name "),
        Text(L"manualData.1.field.0.value", L" Ada "),
        Text(L"animationPlaybackMode", L"One Time"),
        Flag(L"__orvexDynamicContentActive", false),
    };
    const S::MotionTemplateSettings parsed = S::ParseMotionTemplateSettings(settings, context, false);
    // The width is held at the largest 32-bit value. A plain narrowing cast would wrap
    // 5,000,000,000 to 705,032,704, which looks like an ordinary number.
    EXPECT_EQ(parsed.templateWidth, 4294967295u);
    EXPECT_EQ(parsed.templateHeight, 1080u) << "a Double is no dimension";
    // The parser rounds 2.5 to 3 but does not apply the five-second steps; refusing such a delay
    // is left to validation.
    EXPECT_EQ(parsed.showDelaySeconds, 3);
    ASSERT_EQ(parsed.elementOverrides.size(), 1u);
    EXPECT_EQ(parsed.elementOverrides[0].nodeId, L"title");
    // The id is trimmed but the value is not, since leading spaces may be part of the text to
    // show.
    EXPECT_EQ(parsed.elementOverrides[0].value, L" -30");
    // The mode is matched without regard to case or to the spaces around it.
    EXPECT_EQ(parsed.dataSourceMode, S::MotionTemplateDataSourceMode::DataBinding);
    // The live switch was given as the text false, which is not a flag, so the default of true
    // stays.
    EXPECT_TRUE(parsed.dataSourceLive);
    // Numbers and flags turn into text, with 0.1 kept short. The prefix match is case-sensitive,
    // so Field.Name is left out, and so is the entry whose name is only spaces.
    const S::MotionTemplateTextPairs fields = {{L"Score", L"0.1"}, {L"Live", L"true"}};
    EXPECT_EQ(parsed.templateFieldValues, fields);
    // Each field kept also gets a binding, and without a stored format that binding passes the
    // value through as it is.
    ASSERT_EQ(parsed.fieldBindings.size(), 2u);
    EXPECT_EQ(parsed.fieldBindings[0].format, L"{0}");
    EXPECT_EQ(parsed.manualIntervalSeconds, 3600);
    // The only field of the first row has a blank key and is dropped, but the empty row stays, so
    // the rows after it keep their positions.
    ASSERT_EQ(parsed.manualRows.size(), 2u);
    EXPECT_TRUE(parsed.manualRows[0].empty());
    const S::MotionTemplateTextPairs row = {{L"Name", L" Ada "}};
    EXPECT_EQ(parsed.manualRows[1], row);
    EXPECT_EQ(parsed.animationPlaybackMode, S::MotionTemplateAnimationPlaybackMode::OneTime);
    // Presence is recorded apart from the value, so a stored false can be told from a key that was
    // never set, as in the empty list above.
    EXPECT_TRUE(parsed.dynamicContentKeyPresent);
    EXPECT_FALSE(parsed.dynamicContentActive);

    // The same list is read again as a widget. Element overrides still arrive, while the data
    // source and the fields keep their defaults although the list sets them.
    const S::MotionTemplateSettings widget = S::ParseMotionTemplateSettings(settings, context, true);
    EXPECT_TRUE(widget.isWidget);
    EXPECT_EQ(widget.dataSourceMode, S::MotionTemplateDataSourceMode::Local) << "widgets stop after the visibility";
    EXPECT_TRUE(widget.templateFieldValues.empty());
    EXPECT_EQ(widget.elementOverrides.size(), 1u);
}

TEST(SubtitleSourceSettings, ClampsNumbersAndReadsOnlyRightKinds)
{
    const P::SourceProviderRuntimeRenderContext context;
    // Line length is held between 16 and 96 and defaults to 42. The value 42.5 is chosen with
    // care: rounding to even would give 42, which could not be told from the default.
    const struct
    {
        P::SourceProviderSetting setting;
        std::int32_t characters;
    } cases[] = {
        {Int(L"maxCharactersPerLine", 10), 16},
        {Int(L"maxCharactersPerLine", 200), 96},
        {Real(L"maxCharactersPerLine", 42.5), 43},
        {Text(L"maxCharactersPerLine", L"50"), 42},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(S::ParseSubtitleSettings({c.setting}, context).maxCharactersPerLine, c.characters);
    }
    // Nine lines are cut to 4, and the integer 2 is accepted as a confidence and cut to 1.0. The
    // two switches are stored as an integer and as text, so neither is read and both keep their
    // defaults.
    const S::SubtitleSettings parsed = S::ParseSubtitleSettings(
        {Int(L"maxSubtitleLines", 9), Int(L"confidenceThreshold", 2), Int(L"liveCaptionsEnabled", 0),
         Text(L"profanityFilter", L"true")},
        context);
    EXPECT_EQ(parsed.width, 1920u);
    // The parser's own default height is 240, the same as the catalog gives with a session, and
    // not the 1080 it gives without one.
    EXPECT_EQ(parsed.height, 240u);
    EXPECT_EQ(parsed.model, L"Default");
    EXPECT_EQ(parsed.maxSubtitleLines, 4);
    EXPECT_EQ(parsed.confidenceThreshold, 1.0);
    EXPECT_TRUE(parsed.liveCaptionsEnabled);
    EXPECT_FALSE(parsed.profanityFilter);
}

TEST(MotionCameraGridSettings, ReadsOptionsAndSpacings)
{
    const P::SourceProviderRuntimeRenderContext context;
    // The count is held between 1 and 12 after rounding, so 3.5 gives 4 and 20 gives 12. All of
    // these are stored as real numbers, which shows that the parser does not insist on integers.
    const struct
    {
        double participants;
        std::uint32_t expected;
    } counts[] = {{0, 1}, {-3, 1}, {1, 1}, {2, 2}, {20, 12}, {3.5, 4}};
    for (const auto& c : counts)
    {
        EXPECT_EQ(S::ParseDynamicCameraGridSettings({Real(L"participantCount", c.participants)}, context).ParticipantCount,
                  c.expected)
            << c.participants;
    }
    // Options match whatever their case and outer spaces. Numbers out of range move to the nearest
    // limit: the radius from 150 to 100, the gap from 1000 to 512 and the margin from -4 to 0.
    const auto grid = S::ParseDynamicCameraGridSettings(
        {Text(L"slotFitMode", L" FILL "), Text(L"containerShape", L"Circle"), Text(L"verticalAlignment", L"Top"),
         Text(L"containerCornerStyle", L"rounded"), Int(L"containerCornerRadiusPercent", 150), Int(L"gap", 1000),
         Real(L"containerMargin", -4), Int(L"width", 5'000'000'000)},
        context);
    EXPECT_EQ(grid.SlotFitMode, 0u);
    EXPECT_EQ(grid.ContainerShape, 1u);
    EXPECT_EQ(grid.VerticalAlignment, 0u);
    EXPECT_EQ(grid.ContainerCornerStyle, 1u);
    EXPECT_EQ(grid.ContainerCornerRadiusPercent, 100.0);
    EXPECT_EQ(grid.Gap, 512.0);
    EXPECT_EQ(grid.ContainerMargin, 0.0);
    EXPECT_EQ(grid.Width, 4294967295u);
    // Circle gave 1 above, so 0 here is the fallback for a shape that is not known, and the parse
    // does not fail.
    EXPECT_EQ(S::ParseDynamicCameraGridSettings({Text(L"containerShape", L"oval"), Text(L"slotFitMode", L"Stretch")},
                                                context)
                  .ContainerShape,
              0u);
    // Trimming, lower case and dropping hyphens and underscores bring different spellings to one
    // form, so an option needs a single comparison.
    EXPECT_EQ(S::NormalizeDynamicCameraGridOption(L" Top-Left "), L"topleft");
    EXPECT_EQ(S::NormalizeDynamicCameraGridOption(L"TOP_LEFT"), L"topleft");

    // The second route text alone turns the grid into a view of one guest. The settings ask for
    // nine guests, Fit and a gap of 20, so each result below shows that they were passed over.
    P::SourceProviderRuntimeRenderContext single;
    single.spotlightRouteSecondText = L"guest-7";
    const auto spotlight = S::ParseDynamicCameraGridSettings(
        {Int(L"participantCount", 9), Text(L"slotFitMode", L"Fit"), Int(L"gap", 20)}, single);
    EXPECT_EQ(spotlight.ParticipantCount, 1u);
    EXPECT_EQ(spotlight.SlotFitMode, 0u);
    EXPECT_EQ(spotlight.Gap, 0.0) << "nothing else is read for a single guest";
}

TEST(MotionCustomEventRules, ReadsValidRulesAndStopsAtTheFirstInvalidOne)
{
    // Builds the entries of one rule under its index, with a template and an event that are always
    // filled in. A failing case therefore fails on the mode, field, type, ordering, source or
    // index it was given.
    const auto rule = [](int index, const wchar_t* mode, const wchar_t* field, std::int64_t dataType,
                         std::int64_t ordering, const wchar_t* source = L"") {
        const std::wstring prefix = L"customEvents." + std::to_wstring(index) + L".";
        return P::SourceProviderSettings{
            Text(prefix + L"template", L"t"),       Text(prefix + L"event", L"e" + std::to_wstring(index)),
            Text(prefix + L"mode", mode),           Text(prefix + L"source", source),
            Text(prefix + L"field", field),         Int(prefix + L"dataType", dataType),
            Int(prefix + L"ordering", ordering),
        };
    };
    // The count is passed separately from the parts, so a list can claim more rules than it holds.
    const auto join = [](std::initializer_list<P::SourceProviderSettings> parts, std::int64_t count) {
        P::SourceProviderSettings all = {Int(L"customEvents.count", count)};
        for (const auto& part : parts)
        {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    std::vector<S::MotionTemplateCustomEventRule> rules;
    EXPECT_TRUE(S::ReadMotionCustomEventRules(join({rule(0, L"local", L"score", 1, 1), rule(1, L"manual", L"x", 0, 0)}, 2),
                                              rules, false));
    EXPECT_EQ(rules.size(), 2u);

    // Emptied first so that the size checked below comes from the next read alone.
    rules.clear();
    // The third rule has data type 0 with ordering 2, which is refused. The read returns false but
    // leaves two rules in the output, so a caller must look at the return value and not at the
    // size.
    EXPECT_FALSE(S::ReadMotionCustomEventRules(
        join({rule(0, L"local", L"a", 1, 1), rule(1, L"local", L"b", 1, 1), rule(2, L"local", L"c", 0, 2)}, 3), rules,
        false))
        << "text compares only for equality";
    EXPECT_EQ(rules.size(), 2u) << "the rules before the invalid one stay";

    // Counts of 65 and -1 are refused, while a count stored as text reads as no rules and is
    // valid. The mode is case-sensitive here, so Local fails. The dataBinding mode needs a source;
    // the widget mode must have none, needs a known statistic as its field and is accepted only
    // for a widget.
    const struct
    {
        P::SourceProviderSettings settings;
        bool widget;
        bool valid;
    } cases[] = {
        {join({}, 65), false, false},
        {join({}, -1), false, false},
        {{Text(L"customEvents.count", L"3")}, false, true},
        {join({rule(0, L"Local", L"a", 0, 0)}, 1), false, false},
        {join({rule(0, L"dataBinding", L"a", 0, 0)}, 1), false, false},
        {join({rule(0, L"dataBinding", L"a", 0, 0, L"feed")}, 1), false, true},
        {join({rule(0, L"widget", L"stats.statistics.likes", 1, 3)}, 1), true, true},
        {join({rule(0, L"widget", L"stats.statistics.likes", 1, 3, L"feed")}, 1), true, false},
        {join({rule(0, L"widget", L"viewers", 1, 3)}, 1), true, false},
        {join({rule(0, L"widget", L"stats.statistics.likes", 1, 3)}, 1), false, false},
        {join({rule(0, L"local", L"a", 0, 0), rule(0, L"local", L"a", 0, 0)}, 2), false, false},
    };
    // In the last case both parts use index 0, so the count claims two rules while nothing is
    // stored for index 1, and the read fails there.
    for (std::size_t index = 0; index < std::size(cases); ++index)
    {
        // A new vector for each case keeps rules left by a failed read out of the next one.
        std::vector<S::MotionTemplateCustomEventRule> read;
        EXPECT_EQ(S::ReadMotionCustomEventRules(cases[index].settings, read, cases[index].widget), cases[index].valid)
            << "case " << index;
    }
}

TEST(MotionCustomEventRules, AnEventLastsAsLongAsItsLongestAnimation)
{
    Native::Motion::MotionTemplateDocumentSnapshot document;
    // The flags and times vary while the target stays badge, so the cases differ in storyboard,
    // timing and whether they are enabled.
    const auto animation = [](const wchar_t* storyboard, double delay, double duration, double speed, bool enabled) {
        Native::Motion::MotionTemplateDocumentAnimationRecord a;
        a.TargetNodeId = L"badge";
        a.Storyboard = storyboard;
        a.DelaySeconds = delay;
        a.DurationSeconds = duration;
        a.Speed = speed;
        a.Enabled = enabled;
        return a;
    };
    document.Animations = {animation(L"Custom Event", 1.0, 2.0, 2.0, true),
                           animation(L"Custom Event", 0.0, 1.5, 1.0, true),
                           animation(L"Custom Event", 0.0, 9.0, 1.0, false),
                           animation(L"Transition In", 0.0, 9.0, 1.0, true)};
    // Speed shortens the duration but not the delay: 1.0 + 2.0 / 2.0 gives 2.0, which beats the
    // 1.5 of the second animation. The two nine-second ones do not count, as one is disabled and
    // the other is not a custom event.
    EXPECT_DOUBLE_EQ(S::MotionCustomEventDuration(document, L"badge"), 2.0);
    document.Animations.push_back(animation(L"Custom Event", 0.0, 1.0, 0.0, true));
    // A speed of 0 behaves like 0.01, so 1.0 / 0.01 gives 100 seconds and the length stays finite.
    EXPECT_DOUBLE_EQ(S::MotionCustomEventDuration(document, L"badge"), 100.0);
    // An element without event animations lasts 0 seconds, so a length of zero can mean that there
    // is nothing to play.
    EXPECT_EQ(S::MotionCustomEventDuration(document, L"other"), 0.0);
}

} // namespace
} // namespace Orvex::Tests::MotionSources
