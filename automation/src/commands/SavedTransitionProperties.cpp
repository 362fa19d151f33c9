/*
 * Answers two kinds of question about saved transitions from constant data: which settings a
 * transition kind has and when they count, and whether a command is an editor whose payload may
 * pass. A table row carries only a rule number, which SavedTransitionPropertyApplies decodes
 * against a SavedTransitionRuleState, so the table, the choice lists and that switch have to
 * change together. Editor commands sit in a second table that is filled by name on first use and
 * searched through FindEditor by the classifiers and by both payload checks. The draft check
 * covers a whole transition sent without a setting list, the editor check a target with its
 * settings.
 */
#include "automation/src/commands/SavedTransitionProperties.h"

#include "automation/src/commands/CommandFields.h"
#include "automation/src/commands/DomainMutationMembers.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <array>
#include <string>

namespace Orvex::Native::Automation
{

namespace
{

using namespace std::string_view_literals;

// In these lists the position of a text is the number that stands for it, so a new text belongs at
// the end; inserting one would shift the later values. Here "inOut" is 3.
constexpr std::array kMoveEasing{L"none"sv, L"in"sv, L"out"sv, L"inOut"sv};
constexpr std::array kMoveEasingFunction{L"quadratic"sv, L"cubic"sv,       L"quartic"sv, L"quintic"sv, L"sine"sv,
                                         L"circular"sv,  L"exponential"sv, L"elastic"sv, L"bounce"sv,  L"back"sv};
constexpr std::array kMoveItemTransition{L"none"sv, L"cut"sv, L"fade"sv, L"scale"sv, L"slide"sv};
// "custom" stands at index 15, and rules 1 and 2 compare the position with that number. Moving it
// would detach the custom X and Y settings from the choice that brings them into effect.
constexpr std::array kMovePosition{L"none"sv,        L"center"sv,     L"awayFromCenter"sv, L"topLeft"sv,
                                   L"topCenter"sv,   L"topRight"sv,   L"centerRight"sv,    L"bottomRight"sv,
                                   L"bottomCenter"sv, L"bottomLeft"sv, L"centerLeft"sv,     L"left"sv,
                                   L"top"sv,         L"right"sv,      L"bottom"sv,         L"custom"sv};
constexpr std::array kMoveScale{L"maxOnly"sv, L"aspect"sv, L"stretch"sv};
// Rules 4 to 9 name presets by their index here: swap3d is 1, diffuse 2, pagePeel 4, pixelation 5
// and zoomBlur 6. The empty entry at 0 keeps these numbers starting at 1.
constexpr std::array kShaderPreset{L""sv,        L"swap3d"sv,   L"diffuse"sv,      L"fade"sv,   L"pagePeel"sv,
                                   L"pixelation"sv, L"zoomBlur"sv, L"zoomIn"sv,       L"zoomOut"sv, L"blurDissolve"sv,
                                   L"cube"sv,    L"fly"sv,      L"flyRotate"sv,    L"glitch"sv, L"gridFlip"sv,
                                   L"ripple"sv,  L"swirl"sv,    L"noiseDissolve"sv};
// Index 0 is reserved, so time is 1 and frame is 2, as rules 11 and 12 expect. The browser's own
// point list has no such entry and starts at 0.
constexpr std::array kStingerPointType{L""sv, L"time"sv, L"frame"sv};
// Index 3 is no layout.
constexpr std::array kStingerMatteLayout{L""sv, L"horizontal"sv, L"vertical"sv, L""sv, L"mask"sv};
// This list and the fade styles below serve both the stinger and the browser rows, so a change
// here reaches both kinds.
constexpr std::array kStingerAudioMonitoring{L"monitorOff"sv, L"monitorOnly"sv, L"monitorAndOutput"sv};
constexpr std::array kStingerAudioFadeStyle{L"fadeOutFadeIn"sv, L"crossFade"sv};
constexpr std::array kBrowserPermissions{L"none"sv,         L"readStatus"sv,      L"readStatusAndSceneInfo"sv,
                                         L"basicControl"sv, L"advancedControl"sv, L"fullControl"sv};
constexpr std::array kBrowserMatteLayout{L"horizontal"sv, L"vertical"sv, L"mask"sv};
constexpr std::array kBrowserPointType{L"percentage"sv, L"time"sv};

// Builds a row without choices. The value form comes as a plain number to keep the table rows
// short, and the cast does not check it, so it has to be 0 to 3; a 4 would make a choice with an
// empty list.
constexpr SavedTransitionProperty MakeProperty(const char* key, const wchar_t* wideKey, std::uint32_t kind,
                                           std::uint32_t rule, std::uint32_t valueKind, double minimum, double maximum)
{
    return {key, wideKey, kind, rule, static_cast<SavedTransitionValueKind>(valueKind), minimum, maximum, {}};
}

// Builds a choice row, whose bounds stay 0 because the list itself limits the value. The row keeps
// a span into the array passed, not a copy, so that array needs static storage like the lists
// above.
template <std::size_t N>
constexpr SavedTransitionProperty MakeChoice(const char* key, const wchar_t* wideKey, std::uint32_t kind,
                                         std::uint32_t rule, const std::array<std::wstring_view, N>& choices)
{
    return {key, wideKey, kind, rule, SavedTransitionValueKind::Choice, 0, 0, choices};
}

// Both spellings of a key from one literal.
#define Property(key, ...) MakeProperty(key, L"" key, __VA_ARGS__)
// Joining L"" to the key works only on a literal, so the first argument can't be a variable.
#define Choice(key, ...) MakeChoice(key, L"" key, __VA_ARGS__)

// After the key come kind, rule, value form, minimum and maximum: moveAppearingCustomX is a move
// setting under rule 1, a number from -100000 to 100000. Booleans and colour texts pass 0, 0. A
// setting that a rule reads stands above the rows that depend on it, as stingerPointType does
// before stingerPointMs. The size is written out, so adding a row means raising it; a size larger
// than the list would leave rows with null keys at the end.
constexpr std::array<SavedTransitionProperty, 62> kProperties{{
    Property("moveSwitchPointPercent", 5, 0, 0, 0, 100),
    Choice("moveMatchedEasing", 5, 0, kMoveEasing),
    Choice("moveMatchedEasingFunction", 5, 0, kMoveEasingFunction),
    Choice("moveMatchedTransitionType", 5, 0, kMoveItemTransition),
    Property("moveMatchedCurve", 5, 0, 0, -8, 8),
    Choice("moveAppearingEasing", 5, 0, kMoveEasing),
    Choice("moveAppearingEasingFunction", 5, 0, kMoveEasingFunction),
    Choice("moveAppearingTransitionType", 5, 0, kMoveItemTransition),
    Property("moveAppearingCurve", 5, 0, 0, -8, 8),
    Choice("moveAppearingPosition", 5, 0, kMovePosition),
    Property("moveAppearingCustomX", 5, 1, 0, -100000, 100000),
    Property("moveAppearingCustomY", 5, 1, 0, -100000, 100000),
    Property("moveAppearingZoomPercent", 5, 0, 0, 0, 1000),
    Property("moveAppearingDelayPercent", 5, 0, 0, 0, 99),
    Choice("moveDisappearingEasing", 5, 0, kMoveEasing),
    Choice("moveDisappearingEasingFunction", 5, 0, kMoveEasingFunction),
    Choice("moveDisappearingTransitionType", 5, 0, kMoveItemTransition),
    Property("moveDisappearingCurve", 5, 0, 0, -8, 8),
    Choice("moveDisappearingPosition", 5, 0, kMovePosition),
    Property("moveDisappearingCustomX", 5, 2, 0, -100000, 100000),
    Property("moveDisappearingCustomY", 5, 2, 0, -100000, 100000),
    Property("moveDisappearingZoomPercent", 5, 0, 0, 0, 1000),
    Property("moveDisappearingDelayPercent", 5, 0, 0, 0, 99),
    Choice("moveScaleType", 5, 0, kMoveScale),
    Property("moveMatchByNameContains", 5, 0, 2, 0, 0),
    Property("moveMatchByNameWithoutTrailingNumbers", 5, 0, 2, 0, 0),
    Property("moveMatchByNameWithoutLastWord", 5, 0, 2, 0, 0),
    Choice("shaderPreset", 9, 3, kShaderPreset),
    Property("shaderSwapReflection", 9, 4, 0, 0, 1),
    Property("shaderSwapPerspective", 9, 4, 0, 0, 1),
    Property("shaderSwapDepth", 9, 4, 0, 1, 10),
    Property("shaderSwapBackgroundColor", 9, 5, 3, 0, 0),
    Property("shaderDiffuseSamples", 9, 6, 1, 2, 100),
    Property("shaderPageColor", 9, 7, 3, 0, 0),
    Property("shaderPageTransparency", 9, 7, 0, 0, 1),
    Property("shaderPixelPower", 9, 8, 0, 0.5, 8),
    Property("shaderPixelCenterX", 9, 8, 0, 0, 1),
    Property("shaderPixelCenterY", 9, 8, 0, 0, 1),
    Property("shaderZoomStrength", 9, 9, 0, 0, 1.5),
    Choice("stingerPointType", 6, 10, kStingerPointType),
    Property("stingerPointMs", 6, 11, 1, 0, 120000),
    Property("stingerPointFrame", 6, 12, 1, 0, 120000),
    Property("stingerTrackMatteEnabled", 6, 10, 2, 0, 0),
    Choice("stingerMatteLayout", 6, 13, kStingerMatteLayout),
    Property("stingerInvertMatteColors", 6, 13, 2, 0, 0),
    Choice("stingerAudioMonitoring", 6, 10, kStingerAudioMonitoring),
    Choice("stingerAudioFadeStyle", 6, 10, kStingerAudioFadeStyle),
    Property("browserUseCustomFrameRate", 10, 14, 2, 0, 0),
    Property("browserFrameRate", 10, 15, 1, 1, 120),
    Property("browserShutdownWhenNotVisible", 10, 14, 2, 0, 0),
    Property("browserRefreshWhenSceneBecomesActive", 10, 14, 2, 0, 0),
    Choice("browserPagePermission", 10, 14, kBrowserPermissions),
    Property("browserControlAudioViaMixer", 10, 14, 2, 0, 0),
    Property("browserTrackMatteEnabled", 10, 14, 2, 0, 0),
    Choice("browserMatteLayout", 10, 16, kBrowserMatteLayout),
    Property("browserInvertMatteColors", 10, 16, 2, 0, 0),
    Choice("browserTransitionPointType", 10, 14, kBrowserPointType),
    Property("browserTransitionPointPercent", 10, 17, 0, 0, 100),
    Property("browserTransitionPointMs", 10, 18, 1, 0, 30000),
    Choice("browserAudioFadeStyle", 10, 14, kStingerAudioFadeStyle),
    Property("browserAudioVolumePercent", 10, 19, 0, 0, 100),
    Choice("browserAudioMonitoring", 10, 19, kStingerAudioMonitoring),
}};

#undef Property
#undef Choice

// The position is the kind number used across the tables here: move is 5, stinger 6, lumaWipe 8,
// shader 9 and browser 10.
constexpr std::array kKinds{L""sv,     L"cut"sv,         L"fade"sv,     L"swipe"sv,  L"slide"sv,  L"move"sv,
                            L"stinger"sv, L"fadeToColor"sv, L"lumaWipe"sv, L"shader"sv, L"browser"sv};
constexpr std::array kDirections{L""sv, L"left"sv, L"right"sv, L"up"sv, L"down"sv};

// One create or update command. Kind 0 marks the generic pair, which takes its kind from the
// payload instead; creates decides between operations 82 and 83 and whether a target may be named.
struct EditorCommand
{
    std::uint32_t id;
    std::uint32_t kind;
    bool creates;
};

// The ids come from a lookup by name, so the table is a local static filled on the first call,
// which keeps it clear of the initialisation order between source files.
const std::array<EditorCommand, 12>& EditorCommands()
{
    static const std::array<EditorCommand, 12> commands{{
        {CommandIdOf(L"transition.saved.create"), 0, true},
        {CommandIdOf(L"transition.saved.update"), 0, false},
        {CommandIdOf(L"transition.saved.move.create"), 5, true},
        {CommandIdOf(L"transition.saved.move.update"), 5, false},
        {CommandIdOf(L"transition.saved.stinger.create"), 6, true},
        {CommandIdOf(L"transition.saved.stinger.update"), 6, false},
        {CommandIdOf(L"transition.saved.luma.create"), 8, true},
        {CommandIdOf(L"transition.saved.luma.update"), 8, false},
        {CommandIdOf(L"transition.saved.shader.create"), 9, true},
        {CommandIdOf(L"transition.saved.shader.update"), 9, false},
        {CommandIdOf(L"transition.saved.browser.create"), 10, true},
        {CommandIdOf(L"transition.saved.browser.update"), 10, false},
    }};
    return commands;
}

const EditorCommand* FindEditor(std::uint32_t commandId) noexcept
{
    for (const EditorCommand& command : EditorCommands())
    {
        // A name that resolved to id 0 must not match, or a command id of 0 would be taken for an
        // editor.
        if (command.id != 0 && command.id == commandId)
        {
            return &command;
        }
    }
    return nullptr;
}

// Null and a lone terminator both count as empty; other text needs no further reading than its
// first unit.
bool EmptyText(const OrvexAutomationChar16* text) noexcept
{
    return text == nullptr || *text == 0;
}

} // namespace

// The span covers constant data with static storage, so callers may keep it and the row pointers.
std::span<const SavedTransitionProperty> SavedTransitionProperties() noexcept
{
    return kProperties;
}

// The kind is tested first because the state fields of other kinds sit at their defaults, and some
// rules hold on a default: rule 17 is true for 0. With kind 9 and preset 11 (fly),
// shaderSwapBackgroundColor applies through rule 5, while shaderSwapDepth, under rule 4, does not.
bool SavedTransitionPropertyApplies(const SavedTransitionProperty& property,
                                    const SavedTransitionRuleState& transition) noexcept
{
    if (transition.kind != property.kind)
    {
        return false;
    }
    const std::uint32_t preset = transition.shaderPreset;
    switch (property.rule)
    {
    // These four ask for nothing beyond the kind: 0 serves move, 3 shader, 10 stinger and 14
    // browser.
    case 0: case 3: case 10: case 14: return true;
    case 1: return transition.moveAppearingPosition == 15;
    case 2: return transition.moveDisappearingPosition == 15;
    case 4: return preset == 1;
    // The presets that share the background colour are swap3d, cube, fly, flyRotate and gridFlip.
    case 5: return preset == 1 || preset == 10 || preset == 11 || preset == 12 || preset == 14;
    case 6: return preset == 2;
    case 7: return preset == 4;
    case 8: return preset == 5;
    case 9: return preset == 6;
    case 11: return transition.stingerPointType == 1;
    case 12: return transition.stingerPointType == 2;
    case 13: return transition.stingerTrackMatteEnabled;
    case 15: return transition.browserUseCustomFrameRate;
    case 16: return transition.browserTrackMatteEnabled;
    case 17: return transition.browserTransitionPointType == 0;
    case 18: return transition.browserTransitionPointType == 1;
    case 19: return transition.browserControlAudioViaMixer;
    default: return false;
    }
}

// Index 0 and an index past the end give the same empty text, so the result alone can't tell them
// apart.
std::wstring_view SavedTransitionKindChoice(std::uint32_t index) noexcept
{
    return index < kKinds.size() ? kKinds[index] : std::wstring_view();
}

std::wstring_view SavedTransitionDirectionChoice(std::uint32_t index) noexcept
{
    return index < kDirections.size() ? kDirections[index] : std::wstring_view();
}

// A 0 means either a generic editor or no editor at all; IsSavedTransitionEditorWrite separates
// the two.
std::uint32_t SavedTransitionEditorKind(std::uint32_t commandId) noexcept
{
    const EditorCommand* command = FindEditor(commandId);
    return command == nullptr ? 0 : command->kind;
}

bool IsSavedTransitionEditorWrite(std::uint32_t commandId) noexcept
{
    return FindEditor(commandId) != nullptr;
}

bool CreatesSavedTransition(std::uint32_t commandId) noexcept
{
    const EditorCommand* command = FindEditor(commandId);
    return command != nullptr && command->creates;
}

// The pointer leads into the source's own settings, so it lasts no longer than they do.
const OrvexRuntimeCoreSourceSettingView* SavedTransitionSourceSetting(const OrvexRuntimeCoreSourceView& source,
                                                                      std::wstring_view key) noexcept
{
    for (std::uint64_t index = 0; index < source.settingCount; ++index)
    {
        if (ViewEquals(source.settings[index].key, key))
        {
            return &source.settings[index];
        }
    }
    return nullptr;
}

// The text is taken only from a setting of kind 4. The view returned still points into the
// source's data and must not outlive it.
OrvexRuntimeTextView SavedTransitionSourcePath(const OrvexRuntimeCoreSourceView& source,
                                               std::uint32_t sourceType) noexcept
{
    if (source.sourceType == sourceType)
    {
        const OrvexRuntimeCoreSourceSettingView* path = SavedTransitionSourceSetting(source, L"filePath");
        if (path != nullptr && path->kind == 4)
        {
            return path->textValue;
        }
    }
    return OrvexRuntimeTextView{sizeof(OrvexRuntimeTextView), 0, nullptr, 0};
}

bool ValidateDesktopSavedTransitionDraft(std::uint32_t commandId,
                                         const OrvexAutomationCoreDomainMutationPayload& payload) noexcept
{
    const EditorCommand* command = FindEditor(commandId);
    // The null test comes first because later terms read the command, and the size is compared
    // before the other members are read. The last term ties the target to the operation: a create
    // with a target fails, and so does an update without one.
    if (command == nullptr || payload.size != sizeof(payload) || MutationListAction(payload) != 0 ||
        EmptyText(payload.text2) || EmptyText(payload.text3) || payload.settingCount != 0 ||
        MutationInteger(payload, 7) > 63 || payload.operation != (command->creates ? 82u : 83u) ||
        EmptyText(payload.text1) != command->creates)
    {
        return false;
    }
    const std::uint32_t kind = MutationInteger(payload, 1);
    if (command->kind != 0)
    {
        return kind == command->kind;
    }
    // Cut, fade, swipe, slide and fadeToColor are left to the generic editors. Kinds 5, 6, 8, 9
    // and 10 are refused here because they have commands of their own, and 0 is no kind.
    return kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 7;
}

// Also serves commands outside the editor table: they count as not creating, so they need a
// target, and they must carry no settings.
bool ValidateSavedTransitionEditorPayload(std::uint32_t commandId,
                                          const OrvexAutomationCoreDomainMutationPayload& payload,
                                          std::wstring_view collection)
{
    const std::size_t target = payload.text1 == nullptr ? 0 : std::char_traits<char16_t>::length(payload.text1);
    const std::wstring collectionText =
        payload.text2 == nullptr
            ? std::wstring()
            : ViewText({sizeof(OrvexRuntimeTextView), 0, payload.text2, std::char_traits<char16_t>::length(payload.text2)});
    const std::wstring targetText = ViewText({sizeof(OrvexRuntimeTextView), 0, payload.text1, target});
    // An empty collection fails even if the active one is empty too. The 512 limit is measured on
    // the converted text, while a creation looks at the raw length, which must be 0.
    if (collectionText.empty() || collectionText != collection ||
        (CreatesSavedTransition(commandId) ? target != 0 : targetText.empty() || targetText.size() > 512))
    {
        return false;
    }
    if (!IsSavedTransitionEditorWrite(commandId))
    {
        return payload.settingCount == 0;
    }
    // The pointer and the count arrive separately, so both are tested.
    return payload.settings != nullptr && payload.settingCount >= 1 && payload.settingCount <= 29;
}

} // namespace Orvex::Native::Automation
