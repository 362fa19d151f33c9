/*
 * Feeds hand-built provider filter descriptors to CopyFilterDescriptor and compares either the
 * returned catalog row or the exception text. DescriptorFixture starts out valid, a test alters a
 * field or a few, and Failure turns the outcome into a string, where an empty one stands for
 * acceptance. The descriptor points into vectors held by the same fixture, so a test that replaces
 * the parameter vector has to call Bind before it checks anything. Channel supplies the numeric
 * parameters from which the colour group cases are assembled.
 */
#include "runtime/core/filters/ProviderFilterDescriptors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;

// A valid descriptor of four parameters that each case changes in one place.
struct DescriptorFixture
{
    // Fills the vectors first and lets Bind publish their address last. The four parameters are a
    // bounded number, a boolean, a colour and an enum, so each default check has a valid value
    // that a case can spoil.
    DescriptorFixture()
    {
        // Every struct states its own byte size, and one that is too small, such as 16 for an
        // option, is refused as short.
        options = {{sizeof(OrvexFilterProviderParameterOption), 0, u"soft", u"Soft"},
                   {sizeof(OrvexFilterProviderParameterOption), 0, u"hard", u"Hard"}};
        parameters.resize(4);
        for (OrvexFilterProviderParameterDefinition& parameter : parameters)
        {
            // Clearing the struct leaves the visibility condition unset and the minimum at 0, so
            // the number below ranges from 0 to 1.
            parameter = {};
            parameter.size = sizeof(parameter);
        }
        parameters[0].id = u"amount";
        parameters[0].label = u"Amount";
        parameters[0].kind = 1;
        // Leading white space is accepted in a number, and the row keeps the text as written, L"
        // 0.5", instead of a normalised form.
        parameters[0].defaultText = u" 0.5";
        parameters[0].maximum = 1.0;
        parameters[0].bounded = 1;
        parameters[1].id = u"enabled";
        parameters[1].label = u"Enabled";
        parameters[1].kind = 2;
        parameters[1].defaultText = u"true";
        parameters[2].id = u"tint";
        parameters[2].label = u"Tint";
        parameters[2].kind = 4;
        parameters[2].defaultText = u"#a0B1c2";
        parameters[3].id = u"mode";
        parameters[3].label = u"Mode";
        parameters[3].kind = 5;
        parameters[3].defaultText = u"hard";
        // The options are complete before their address is taken. Adding one after this point
        // could move the storage and leave this pointer dangling.
        parameters[3].options = options.data();
        parameters[3].optionCount = options.size();
        descriptor.size = sizeof(descriptor);
        descriptor.id = u"test_filter";
        descriptor.displayName = u"Test";
        descriptor.category = u"Tests";
        descriptor.domain = 2;
        // 5 sets bits 0 and 2, and the row then applies to sources and scenes but not to scene
        // items. A value of 8 sets only bit 3, which counts as having no owner.
        descriptor.ownerKinds = 5;
        descriptor.flags = 6;
        descriptor.latencyFrames = 12;
        Bind();
    }

    // Takes the address and the count again, since assigning another vector to parameters may move
    // its storage or change its length. With a stale count of 4 and only three channels, the copy
    // would read past the last one.
    void Bind()
    {
        descriptor.parameters = parameters.data();
        descriptor.parameterCount = parameters.size();
    }

    // Discards the copied row and returns the message of a std::runtime_error, or an empty string
    // on success. Other exception types pass through and fail the calling test. The provider id is
    // an argument because some visibility rules depend on it.
    std::string Failure(const wchar_t* provider = L"test.provider") const
    {
        try
        {
            CopyFilterDescriptor(descriptor, provider, L"Test Provider", L"1.0");
        }
        catch (const std::runtime_error& error)
        {
            return error.what();
        }
        return "";
    }

    // The descriptor holds raw pointers into both vectors. A copied fixture would still point into
    // the vectors of its source, so each case constructs its own.
    std::vector<OrvexFilterProviderParameterOption> options;
    std::vector<OrvexFilterProviderParameterDefinition> parameters;
    OrvexFilterProviderFilterDescriptor descriptor{};
};

// Gives a number with default 0 and range 0 to 1, the form a colour group accepts for its members.
// The id pointer is stored twice, as id and label, so the text must outlive the result; the
// callers pass string literals.
OrvexFilterProviderParameterDefinition Channel(const char16_t* id, std::uint32_t flags = 0)
{
    OrvexFilterProviderParameterDefinition parameter{};
    parameter.size = sizeof(parameter);
    parameter.id = id;
    parameter.label = id;
    parameter.kind = 1;
    parameter.defaultText = u"0";
    parameter.maximum = 1.0;
    parameter.bounded = 1;
    parameter.editorFlags = flags;
    return parameter;
}

// Follows the successful path, including the translation of numeric codes: domain 2 becomes Audio
// and kind 4 becomes Color.
TEST(ProviderFilterDescriptors, CopiesEveryFieldOfAValidDescriptor)
{
    DescriptorFixture fixture;
    // Both halves of the condition are needed, as one without the other is refused. The controller
    // is an enum, so the value must be one of its options, here soft.
    fixture.parameters[1].visibleWhenParameter = u"mode";
    fixture.parameters[1].visibleWhenValue = u"soft";
    const FilterCatalogRecord row =
        CopyFilterDescriptor(fixture.descriptor, L"test.provider", L"Test Provider", L"1.0");
    EXPECT_EQ(row.kind, L"test_filter");
    EXPECT_EQ(row.name, L"Test");
    EXPECT_EQ(row.category, L"Tests");
    // The fixture sets no description, and the row holds an empty string for it. An empty
    // category, by contrast, is refused.
    EXPECT_EQ(row.description, L"");
    EXPECT_EQ(row.domain, FilterProcessingDomain::Audio);
    EXPECT_TRUE(row.appliesToSources);
    EXPECT_FALSE(row.appliesToSceneItems);
    EXPECT_TRUE(row.appliesToScenes);
    EXPECT_FALSE(row.dependencyUnavailable);
    EXPECT_EQ(row.providerId, L"test.provider");
    EXPECT_EQ(row.providerName, L"Test Provider");
    EXPECT_EQ(row.providerVersion, L"1.0");
    EXPECT_EQ(row.providerFlags, 6U);
    EXPECT_EQ(row.latencyFrames, 12U);
    EXPECT_TRUE(row.nameKey.empty());
    ASSERT_EQ(row.parameters.size(), 4U);
    EXPECT_EQ(row.parameters[0].defaultValue, L" 0.5");
    EXPECT_TRUE(row.parameters[0].hasRange);
    EXPECT_EQ(row.parameters[0].maximum, 1.0);
    EXPECT_EQ(row.parameters[2].kind, FilterParameterKind::Color);
    ASSERT_EQ(row.parameters[1].conditions.size(), 1U);
    EXPECT_EQ(row.parameters[1].conditions[0].parameterId, L"mode");
    // A row condition holds a list of values, so the provider's single string arrives as a list of
    // one.
    EXPECT_EQ(row.parameters[1].conditions[0].values, std::vector<std::wstring>{L"soft"});
    ASSERT_EQ(row.parameters[3].options.size(), 2U);
    EXPECT_EQ(row.parameters[3].options[1].value, L"hard");
    EXPECT_EQ(row.parameters[3].options[1].label, L"Hard");
    EXPECT_TRUE(row.parameters[3].rangeRules.empty());
}

// Each case breaks the valid fixture for one reason, so the message tells which check refused it.
// Messages are compared whole, so rewording one in the copy code also means changing it here.
TEST(ProviderFilterDescriptors, RefusesMalformedDescriptorsWithTheirReason)
{
    // Comparisons with NaN are false, so a test such as default > maximum would not catch it; the
    // range check has to refuse it in another way.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::function<void(DescriptorFixture&)> change;
        const char* message;
    };
    // Kinds 0 and 8 lie just outside the supported ones. Default 1.5 and minimum 2 both exceed the
    // maximum of 1. Text matching is exact in case: True is no boolean and Hard is not the option
    // hard. For colours, #12345 has too few digits, 1234567 has the length of a six-digit colour
    // but no #, and #12345g ends in a character that is not hexadecimal.
    const std::vector<Case> cases = {
        {"short descriptor", [](DescriptorFixture& f) { f.descriptor.size = 64; },
         "Native filter provider returned a short filter descriptor."},
        {"no category", [](DescriptorFixture& f) { f.descriptor.category = u""; },
         "Native filter provider returned an unnamed filter descriptor."},
        {"owner bit 3 only", [](DescriptorFixture& f) { f.descriptor.ownerKinds = 8; },
         "Native filter provider returned a filter descriptor without an owner."},
        {"parameters without storage", [](DescriptorFixture& f) { f.descriptor.parameters = nullptr; },
         "Native filter provider returned filter parameters without storage."},
        {"domain 3", [](DescriptorFixture& f) { f.descriptor.domain = 3; },
         "Native filter provider reported an unsupported processing domain."},
        {"short parameter", [](DescriptorFixture& f) { f.parameters[1].size = 96; },
         "Native filter provider returned a short parameter descriptor."},
        {"kind 8", [](DescriptorFixture& f) { f.parameters[1].kind = 8; },
         "Native filter provider reported an unsupported parameter kind."},
        {"kind 0", [](DescriptorFixture& f) { f.parameters[1].kind = 0; },
         "Native filter provider reported an unsupported parameter kind."},
        {"half a condition", [](DescriptorFixture& f) { f.parameters[1].visibleWhenParameter = u"mode"; },
         "Native filter parameter visibility condition is incomplete."},
        {"editor flags 128", [](DescriptorFixture& f) { f.parameters[1].editorFlags = 128; },
         "Native filter provider returned unsupported editor flags."},
        {"options without storage", [](DescriptorFixture& f) { f.parameters[3].options = nullptr; },
         "Native filter provider returned parameter options without storage."},
        {"short option", [](DescriptorFixture& f) { f.options[1].size = 16; },
         "Native filter provider returned a short parameter option descriptor."},
        {"unnamed option", [](DescriptorFixture& f) { f.options[1].label = nullptr; },
         "Native filter provider returned an unnamed parameter option."},
        {"unnamed parameter", [](DescriptorFixture& f) { f.parameters[1].label = u""; },
         "Native filter provider descriptor contains an unnamed parameter."},
        {"trailing letters", [](DescriptorFixture& f) { f.parameters[0].defaultText = u"0.5x"; },
         "Native filter provider descriptor contains an invalid numeric default."},
        {"empty number", [](DescriptorFixture& f) { f.parameters[0].defaultText = u""; },
         "Native filter provider descriptor contains an invalid numeric default."},
        {"default above range", [](DescriptorFixture& f) { f.parameters[0].defaultText = u"1.5"; },
         "Native filter provider descriptor contains an invalid numeric range."},
        {"minimum above maximum", [](DescriptorFixture& f) { f.parameters[0].minimum = 2.0; },
         "Native filter provider descriptor contains an invalid numeric range."},
        {"NaN maximum", [nan](DescriptorFixture& f) { f.parameters[0].maximum = nan; },
         "Native filter provider descriptor contains an invalid numeric range."},
        {"boolean yes", [](DescriptorFixture& f) { f.parameters[1].defaultText = u"True"; },
         "Native filter provider descriptor contains an invalid boolean default."},
        {"five colour digits", [](DescriptorFixture& f) { f.parameters[2].defaultText = u"#12345"; },
         "Native filter provider descriptor contains an invalid color default."},
        {"colour without #", [](DescriptorFixture& f) { f.parameters[2].defaultText = u"1234567"; },
         "Native filter provider descriptor contains an invalid color default."},
        {"colour non-hex", [](DescriptorFixture& f) { f.parameters[2].defaultText = u"#12345g"; },
         "Native filter provider descriptor contains an invalid color default."},
        {"enum without options", [](DescriptorFixture& f) { f.parameters[3].optionCount = 0; },
         "Native filter provider descriptor contains an enum parameter with no options."},
        {"enum default outside", [](DescriptorFixture& f) { f.parameters[3].defaultText = u"Hard"; },
         "Native filter provider descriptor contains an enum default outside its options."},
        {"condition on itself",
         [](DescriptorFixture& f) {
             // Parameter 1 is itself the one called enabled. The value true suits a boolean, so
             // the self-reference is the only reason for the refusal.
             f.parameters[1].visibleWhenParameter = u"enabled";
             f.parameters[1].visibleWhenValue = u"true";
         },
         "Native filter parameter visibility controller is invalid."},
        {"condition on a missing parameter",
         [](DescriptorFixture& f) {
             // The controller is looked up by id among the descriptor's own parameters, and
             // missing matches none of the four.
             f.parameters[1].visibleWhenParameter = u"missing";
             f.parameters[1].visibleWhenValue = u"true";
         },
         "Native filter parameter visibility controller is invalid."},
        {"boolean controller value yes",
         [](DescriptorFixture& f) {
             // A boolean controller needs true or false as its value, so yes is refused although
             // the controller exists.
             f.parameters[0].visibleWhenParameter = u"enabled";
             f.parameters[0].visibleWhenValue = u"yes";
         },
         "Native filter parameter visibility controller is invalid."},
        {"enum controller value outside",
         [](DescriptorFixture& f) {
             // The controller is found, but medium is neither soft nor hard, so the condition
             // could never hold.
             f.parameters[0].visibleWhenParameter = u"mode";
             f.parameters[0].visibleWhenValue = u"medium";
         },
         "Native filter parameter visibility controller is invalid."},
        {"colour controller",
         [](DescriptorFixture& f) {
             // The value is a well-formed colour, so the refusal comes from the controller's kind:
             // a colour cannot control visibility.
             f.parameters[0].visibleWhenParameter = u"tint";
             f.parameters[0].visibleWhenValue = u"#000000";
         },
         "Native filter parameter visibility controller is invalid."},
    };
    for (const Case& item : cases)
    {
        // A new fixture for each case keeps one change from leaking into the next.
        DescriptorFixture fixture;
        item.change(fixture);
        EXPECT_EQ(fixture.Failure(), item.message) << item.name;
    }
}

// Both 0 and 1 pass for the range 0 to 1, so its bounds are inclusive. A tab followed by 1e-1
// reads as 0.1, and a colour may have six or eight digits in either case.
TEST(ProviderFilterDescriptors, AcceptsTheEdgesOfEachDefaultForm)
{
    struct Case
    {
        std::size_t parameter;
        const char16_t* defaultText;
    };
    for (const Case item : {Case{0, u"1"}, Case{0, u"0"}, Case{0, u"\t1e-1"}, Case{1, u"false"},
                            Case{2, u"#ABCDEF"}, Case{2, u"#00aaBBcc"}, Case{3, u"soft"}})
    {
        DescriptorFixture fixture;
        fixture.parameters[item.parameter].defaultText = item.defaultText;
        EXPECT_EQ(fixture.Failure(), "") << item.parameter;
    }
}

// A flag on the first channel opens a group that runs on in list order: 0x20 spans three
// parameters and 0x40 spans four, the flagged one included. Members must be bounded from 0 to 1,
// and no second flag may appear inside the group.
TEST(ProviderFilterDescriptors, ChecksColourEditorGroups)
{
    struct Case
    {
        const char* name;
        std::vector<OrvexFilterProviderParameterDefinition> parameters;
        const char* message;
    };
    // This channel and the next differ from a valid one in a single field. They stand last in
    // their groups, so the check must look past the flagged member to find them.
    OrvexFilterProviderParameterDefinition wide = Channel(u"b");
    wide.maximum = 255.0;
    OrvexFilterProviderParameterDefinition unbounded = Channel(u"b");
    unbounded.bounded = 0;
    // With 0x40, the channels r, g and b make three of the four needed. 0x60 sets both size flags
    // and is refused even with four channels present. Two 0x20 groups in a row pass because the
    // second flag comes at the fourth position, right after the first group ends.
    const std::vector<Case> cases = {
        {"group of four", {Channel(u"r", 0x40), Channel(u"g"), Channel(u"b"), Channel(u"a")}, ""},
        {"two groups of three",
         {Channel(u"r", 0x20), Channel(u"g"), Channel(u"b"), Channel(u"r2", 0x20), Channel(u"g2"), Channel(u"b2")},
         ""},
        {"four with two after", {Channel(u"r", 0x40), Channel(u"g"), Channel(u"b")},
         "Native filter color editor group is incomplete."},
        {"both flags", {Channel(u"r", 0x60), Channel(u"g"), Channel(u"b"), Channel(u"a")},
         "Native filter color editor group is incomplete."},
        {"maximum 255", {Channel(u"r", 0x20), Channel(u"g"), wide}, "Native filter color editor channels are invalid."},
        {"unbounded member", {Channel(u"r", 0x20), Channel(u"g"), unbounded},
         "Native filter color editor channels are invalid."},
        {"flag inside a group", {Channel(u"r", 0x20), Channel(u"g", 0x20), Channel(u"b"), Channel(u"a")},
         "Native filter color editor channels are invalid."},
    };
    for (const Case& item : cases)
    {
        DescriptorFixture fixture;
        fixture.parameters = item.parameters;
        fixture.Bind();
        EXPECT_EQ(fixture.Failure(), item.message) << item.name;
    }
}

// The fixture sets no visibility condition, so one that appears in the shader row must have been
// added by the copy, on the strength of the provider id alone.
TEST(ProviderFilterDescriptors, OnlyTheShaderEffectsProviderGetsTheOwnedVisibilityRules)
{
    DescriptorFixture fixture;
    // The added rules recognise this pair of ids and make Rotation_Offset depend on Rotational,
    // which is still a boolean in the first two copies.
    fixture.parameters[0].id = u"Rotation_Offset";
    fixture.parameters[1].id = u"Rotational";
    const FilterCatalogRecord own = CopyFilterDescriptor(fixture.descriptor, L"test.provider", L"Test", L"");
    const FilterCatalogRecord shader = CopyFilterDescriptor(fixture.descriptor, kShaderEffectsProviderId, L"Test", L"");
    EXPECT_TRUE(own.parameters[0].conditions.empty());
    ASSERT_EQ(shader.parameters[0].conditions.size(), 1U);
    EXPECT_EQ(shader.parameters[0].conditions[0].parameterId, L"Rotational");

    // The engine's rules are checked like the provider's own: a controller of the
    // wrong kind refuses the descriptor.
    fixture.parameters[1].kind = 3;
    // This call shows that the descriptor is valid in itself with kind 3, so the refusal in the
    // next one comes from the added condition.
    EXPECT_EQ(fixture.Failure(L"test.provider"), "");
    EXPECT_EQ(fixture.Failure(L"orvex.shader-effects"), "Native filter parameter visibility controller is invalid.");
}

} // namespace
