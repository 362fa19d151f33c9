/*
 * Holds four built-in tables of animation vocabulary and answers lookups on them through one
 * folding search. A query is trimmed and lower-cased, compared with the lower-cased key of each
 * row, and answered with a pointer to the row or with the table's own spelling. The yes/no checks
 * build on the same finders and then compare bit masks or the element kind of a node. Each table
 * is built on the first call of its accessor and handed out by const reference, so pointers to its
 * rows stay good while the program runs.
 */
#include "runtime/motion/vocabulary/MotionAnimationCatalogs.h"

#include "foundation/text/Ascii.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

namespace Orvex::Native::Motion
{
namespace
{

// Text made of nothing but whitespace folds to an empty string, which FindFolded treats as no
// match.
std::wstring Fold(std::wstring_view text)
{
    return Core::Text::AsciiLowered(TrimWhitespace(text));
}

// Linear search that returns the first row whose key matches. The name functor picks the key, so
// one template serves tables keyed by Name and by Id. Row keys are lower-cased but not trimmed, so
// a key with outer spaces could not be found. The result points into the catalog passed in, which
// must therefore outlive it; the callers here pass the static tables.
template <typename Descriptor, typename Name>
const Descriptor* FindFolded(const std::vector<Descriptor>& catalog, std::wstring_view text, Name name)
{
    const std::wstring folded = Fold(text);
    // A blank query stops before the scan, so the finders give null for it just as they do for an
    // unknown text.
    if (folded.empty())
    {
        return nullptr;
    }
    for (const Descriptor& entry : catalog)
    {
        if (Core::Text::AsciiLowered(name(entry)) == folded)
        {
            return &entry;
        }
    }
    return nullptr;
}

// Builds one preset row from positional arguments. Several neighbours are plain strings, so two
// swapped texts still compile; check the order when adding a row. An empty requiredKind leaves the
// preset open to all nodes.
MotionTemplateAnimationPresetDescriptor Preset(std::wstring_view id, std::wstring_view displayName,
                                               std::wstring_view category, std::int32_t storyboardKinds,
                                               std::wstring_view direction, double duration, std::uint32_t properties,
                                               std::wstring_view displayNameKey, std::wstring_view categoryKey,
                                               std::wstring_view requiredKind = {}, bool preferred = false)
{
    MotionTemplateAnimationPresetDescriptor preset;
    preset.Id = id;
    preset.DisplayName = displayName;
    preset.Category = category;
    preset.RequiredElementKind = requiredKind;
    preset.DefaultDirection = direction;
    // There is no argument for the easing, so each row starts with "None", which is also an Id in
    // the easing catalog.
    preset.DefaultEasing = L"None";
    // A mask tested against a storyboard's Kind: 1 admits the storyboards of kind 1, 2 admits
    // Continuous, and 3 (1 | 2) admits both.
    preset.AllowedStoryboardKinds = storyboardKinds;
    preset.DefaultDurationSeconds = duration;
    preset.Preferred = preferred;
    preset.AllowedProperties = properties;
    preset.DisplayNameKey = displayNameKey;
    preset.CategoryKey = categoryKey;
    return preset;
}

} // namespace

// The third column is the Kind bit that a preset's mask must contain; Continuous is the only row
// with 2. The names are the stored spelling, and Outgoing in the parameter code compares
// "Transition Out" and "Data Change Out" exactly, so renaming a row affects more than the lookup.
// The row order differs from the preview phase numbers, so an index into this table is not a
// phase.
const std::vector<MotionTemplateAnimationStoryboardDescriptor>& AnimationStoryboardCatalog()
{
    static const std::vector<MotionTemplateAnimationStoryboardDescriptor> catalog = {
        {L"Transition In", L"Transition In", 1, L"native.3a10f6c2b3894147"},
        {L"Data Change In", L"Data Change In", 1, L"native.542b016fa113ac1c"},
        {L"Continuous", L"Continuous", 2, L"native.04f13cecbc50590b"},
        {L"Data Change Out", L"Data Change Out", 1, L"native.b46c9a095fca4c56"},
        {L"Transition Out", L"Transition Out", 1, L"native.eae0b704cf05d9eb"},
        {L"Custom Event", L"Custom Event", 1, L"native.8f1ff76a9771e92d"},
    };
    return catalog;
}

// The ids here and in kPresetTables of the parameter code must agree letter for letter. A preset
// without a table there has no tunable parameters, which is the case for none, hidden and show.
const std::vector<MotionTemplateAnimationPresetDescriptor>& AnimationPresetCatalog()
{
    // In these rows the lowest property bit is set exactly where the default direction is not
    // "None": 127 against 126 or 32. Fade and fill-offset are the preferred rows, one for each
    // storyboard kind, and pass {} as required kind only to reach that last argument.
    static const std::vector<MotionTemplateAnimationPresetDescriptor> catalog = {
        Preset(L"none", L"None", L"State", 3, L"None", 0.5, 32, L"native.dc937b59892604f5", L"native.a3b50c476732c740"),
        Preset(L"custom-keyframe", L"Custom Keyframe", L"Custom", 3, L"None", 1.0, 126, L"native.f8f5e4a83b628cf0",
               L"native.494ca78f7374e46f"),
        Preset(L"hidden", L"Hidden", L"State", 3, L"None", 0.016, 32, L"native.7e6fefff0f0aeb6c",
               L"native.MotionSession.ca36ed0e9ed2"),
        Preset(L"show", L"Show", L"State", 3, L"None", 0.016, 32, L"motion.animation.show",
               L"motion.animation.showCategory"),
        Preset(L"fade", L"Fade", L"Basic", 1, L"None", 0.5, 126, L"native.9efb597c915414fd", L"native.0e35f6e9742e074d",
               {}, true),
        Preset(L"fly", L"Fly", L"Motion", 1, L"Left", 0.5, 127, L"native.31bbe05d43158cd2", L"native.8ca344247c18317e"),
        Preset(L"slide", L"Slide", L"Motion", 1, L"Left", 0.5, 127, L"native.6bb4c1177681ec4e",
               L"native.MotionSession.0561ed669084"),
        Preset(L"zoom", L"Zoom", L"Motion", 1, L"None", 0.5, 126, L"native.509c517ede79fef0",
               L"native.MotionSession.37af94baeed6"),
        Preset(L"rotate", L"Rotate", L"Motion", 3, L"Left", 0.5, 127, L"native.c3613b1704f54c8b",
               L"native.MotionSession.aab73d915397"),
        Preset(L"spin", L"Spin", L"Motion", 3, L"Left", 0.6, 127, L"native.b9e96ae52a7b7115",
               L"native.MotionSession.fdf34d7e2e4e"),
        Preset(L"bounce", L"Bounce", L"Motion", 1, L"Down", 0.65, 127, L"native.24b6ed119d817ef7",
               L"native.MotionSession.f6d6f0bdd724"),
        Preset(L"reveal", L"Reveal", L"Reveal", 1, L"Left", 0.5, 127, L"native.36b830bdb447f8c7",
               L"native.MotionSession.e4fa0596c0a8"),
        Preset(L"zoom-fade", L"ZoomFade", L"Motion", 1, L"None", 0.5, 126, L"native.b72933ec9ca3a940",
               L"native.MotionSession.220f59a8f850"),
        Preset(L"expand", L"Expand", L"Reveal", 1, L"Right", 0.5, 127, L"native.07548c2c6511d4d1",
               L"native.MotionSession.1aedebec0c29"),
        Preset(L"scroll", L"Scroll", L"Motion", 1, L"Left", 0.5, 127, L"native.291873e31ccb2289",
               L"native.MotionSession.5814c306dd1d"),
        Preset(L"pulse", L"Pulse", L"Emphasis", 3, L"None", 0.8, 126, L"native.f7a403c6cdf31e72",
               L"native.0ab4b2c43447e27d"),
        Preset(L"shake", L"Shake", L"Emphasis", 3, L"Left", 0.6, 127, L"native.c2a6ed6cdb9b6db0",
               L"native.MotionSession.6335631a1ac5"),
        Preset(L"image-sequence", L"ImageSequence", L"Media", 1, L"None", 1.0, 126, L"native.e2b817caa20aa0a7",
               L"native.d357175cfe8978d3", L"Image Sequence"),
        Preset(L"fill-offset", L"FillOffset", L"Continuous", 2, L"Left", 1.0, 127, L"native.3741e3b13642eee8",
               L"native.MotionSession.1cbe855dd56c", {}, true),
        Preset(L"texture-offset", L"Texture Offset", L"Continuous", 2, L"Left", 1.0, 127,
               L"motion.animation.textureOffset", L"native.MotionSession.1cbe855dd56c"),
        Preset(L"stroke-offset", L"StrokeOffset", L"Continuous", 2, L"Left", 1.0, 127, L"native.b8c3e73f862f596f",
               L"native.MotionSession.053fba22cce9"),
        Preset(L"image-sequence-loop", L"ImageSequenceLoop", L"Continuous", 2, L"None", 1.0, 126,
               L"native.a8b6c47d6adcc5f9", L"native.MotionSession.2f1b53a3ba31", L"Image Sequence"),
    };
    return catalog;
}

// The first column is matched and stored, the second is the display text. They differ for the
// diagonals, so "upleft" is found but "Up Left" is not. DirectionTurnsForward in the parameter
// code compares these Ids literally.
const std::vector<MotionTemplateAnimationOptionDescriptor>& AnimationDirectionCatalog()
{
    static const std::vector<MotionTemplateAnimationOptionDescriptor> catalog = {
        {L"None", L"None", L"native.MotionSession.2a0cc0e31c69"},
        {L"Left", L"Left", L"native.58eb9032e3bb83f0"},
        {L"Right", L"Right", L"native.883361d5d682a157"},
        {L"Up", L"Up", L"native.55490a4bf3a8e8cb"},
        {L"Down", L"Down", L"native.b86d11af79188e58"},
        {L"UpLeft", L"Up Left", L"native.a770ea696450a78f"},
        {L"UpRight", L"Up Right", L"native.b53fa2792dc30251"},
        {L"DownLeft", L"Down Left", L"native.2ae8ef63f484d306"},
        {L"DownRight", L"Down Right", L"native.44853d2a442f76f4"},
    };
    return catalog;
}

// Lookups use the first column, so "quadin" finds QuadIn while "Quadratic In" finds nothing. The
// families are not all complete: Bounce has no InOut form and Elastic has only Out, so an Id
// cannot be built by joining a family and a suffix.
const std::vector<MotionTemplateAnimationOptionDescriptor>& AnimationEasingCatalog()
{
    static const std::vector<MotionTemplateAnimationOptionDescriptor> catalog = {
        {L"None", L"None", L"motion.animation.easing.none"},
        {L"Linear", L"Linear", L"native.e6950b45d25c2027"},
        {L"QuadIn", L"Quadratic In", L"native.b0f2d7c981af756d"},
        {L"QuadOut", L"Quadratic Out", L"native.7608dea9db8b61a1"},
        {L"QuadInOut", L"Quadratic In Out", L"native.93f0f6fd22452ad1"},
        {L"SineIn", L"Sine In", L"native.5ec352ebbaf45f6b"},
        {L"SineOut", L"Sine Out", L"native.a7afcc7767f643c8"},
        {L"SineInOut", L"Sine In Out", L"native.02b943f1b06160f9"},
        {L"CubicEasingIn", L"Cubic Easing In", L"native.71944281919c0d94"},
        {L"CubicEasingOut", L"Cubic Easing Out", L"native.f7e861c599e98efa"},
        {L"CubicEasingInOut", L"Cubic Easing In Out", L"native.20f3423a3a658bd6"},
        {L"BackIn", L"Back In", L"native.e3e546ec8a11aae9"},
        {L"BackOut", L"Back Out", L"native.9dfce31788f073e7"},
        {L"BackInOut", L"Back In Out", L"native.d2754555fe607f08"},
        {L"BounceIn", L"Bounce In", L"native.0e5b693f4563e581"},
        {L"BounceOut", L"Bounce Out", L"native.2c87f5624cee14ad"},
        {L"ElasticOut", L"Elastic Out", L"native.dded2a96eca1cc16"},
    };
    return catalog;
}

const MotionTemplateAnimationStoryboardDescriptor* FindAnimationStoryboardDescriptor(std::wstring_view text)
{
    // The explicit return type makes the functor yield a reference; without it the lambda would
    // copy the string for each row visited.
    return FindFolded(AnimationStoryboardCatalog(), text,
                      [](const MotionTemplateAnimationStoryboardDescriptor& entry) -> const std::wstring&
                      { return entry.Name; });
}

// Matches the Id and not the display name: "Zoom-Fade" finds zoom-fade, but "ZoomFade" folds to
// "zoomfade" and finds nothing.
const MotionTemplateAnimationPresetDescriptor* FindAnimationPresetDescriptor(std::wstring_view text)
{
    // Preset ids are lower case already, so folding them changes nothing.
    return FindFolded(AnimationPresetCatalog(), text,
                      [](const MotionTemplateAnimationPresetDescriptor& entry) -> const std::wstring&
                      { return entry.Id; });
}

// Turns " transition OUT " into "Transition Out". An empty result means the text is blank or
// unknown, since no row has an empty name.
std::wstring NormalizeAnimationStoryboard(std::wstring_view text)
{
    const auto* found = FindAnimationStoryboardDescriptor(text);
    return found != nullptr ? found->Name : std::wstring();
}

// Gives the lower-case id that MotionAnimationParameters needs, as that lookup is case-sensitive:
// "FLY" becomes "fly".
std::wstring NormalizeAnimationPresetId(std::wstring_view text)
{
    const auto* found = FindAnimationPresetDescriptor(text);
    return found != nullptr ? found->Id : std::wstring();
}

std::wstring AnimationPresetDisplayName(std::wstring_view presetText)
{
    const auto* found = FindAnimationPresetDescriptor(presetText);
    return found != nullptr ? found->DisplayName : std::wstring();
}

// "None" comes from a known preset without a default direction, an empty string from an unknown
// preset, so callers can tell the two apart.
std::wstring AnimationDefaultDirection(std::wstring_view presetText)
{
    const auto* found = FindAnimationPresetDescriptor(presetText);
    return found != nullptr ? found->DefaultDirection : std::wstring();
}

// Unlike the direction, an unknown preset falls back to a valid easing Id, so the result can be
// used without a check for empty.
std::wstring AnimationDefaultEasing(std::wstring_view presetText)
{
    const auto* found = FindAnimationPresetDescriptor(presetText);
    return found != nullptr ? found->DefaultEasing : std::wstring(L"None");
}

// Both texts must be known and share a kind bit. "Continuous" has kind 2, so rotate passes (3 & 2
// = 2) and fade does not (1 & 2 = 0).
bool AnimationPresetAllowedForStoryboard(std::wstring_view storyboardText, std::wstring_view presetText)
{
    const auto* storyboard = FindAnimationStoryboardDescriptor(storyboardText);
    const auto* preset = FindAnimationPresetDescriptor(presetText);
    return storyboard != nullptr && preset != nullptr && (preset->AllowedStoryboardKinds & storyboard->Kind) != 0;
}

bool AnimationPresetAllowedForTarget(std::wstring_view presetText, const MotionTemplateDocumentNodeRecord& node)
{
    const auto* preset = FindAnimationPresetDescriptor(presetText);
    if (preset == nullptr)
    {
        return false;
    }
    // This test comes before the look at the node, so a preset without a required kind also fits
    // nodes that are not elements.
    if (preset->RequiredElementKind.empty())
    {
        return true;
    }
    // The node's kind is normalized but the preset's is compared as written, so
    // RequiredElementKind must hold the exact spelling that the normalizer returns.
    return node.Kind == MotionTemplateDocumentNodeKind::Element &&
           NormalizeMotionTemplateElementKind(node.ElementKind) == preset->RequiredElementKind;
}

bool AnimationPresetAllowsProperty(std::wstring_view presetText, std::uint32_t bits)
{
    const auto* preset = FindAnimationPresetDescriptor(presetText);
    // Comparing with bits, not with zero, demands the whole set: for fade, 126 & 3 gives 2, which
    // is not 3, so the request fails. A request of 0 succeeds for a known preset.
    return preset != nullptr && (preset->AllowedProperties & bits) == bits;
}

// A valid "none" gives "None", while blank or unknown text gives an empty string.
std::wstring NormalizeAnimationDirection(std::wstring_view text)
{
    const auto* found = FindFolded(AnimationDirectionCatalog(), text,
                                   [](const MotionTemplateAnimationOptionDescriptor& entry) -> const std::wstring&
                                   { return entry.Id; });
    return found != nullptr ? found->Id : std::wstring();
}

// Does not fall back to "None" as AnimationDefaultEasing does; an unknown easing gives an empty
// string, and the caller has to handle it.
std::wstring NormalizeAnimationEasing(std::wstring_view text)
{
    const auto* found = FindFolded(AnimationEasingCatalog(), text,
                                   [](const MotionTemplateAnimationOptionDescriptor& entry) -> const std::wstring&
                                   { return entry.Id; });
    return found != nullptr ? found->Id : std::wstring();
}

} // namespace Orvex::Native::Motion
