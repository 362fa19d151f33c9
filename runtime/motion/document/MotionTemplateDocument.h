#pragma once

#include "runtime/motion/MotionResult.h"
#include "runtime/motion/MotionTemplateAuthoringRenderSettings.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A motion template document as plain values: the canvas, one flat list of nodes
// (layers, groups, elements) whose tree is given by ParentId, the effects, data
// fields and animations attached to nodes by id, the selection and the designer's
// save and preview state. Copies are deep, except the prepared asset table, which
// copies share. Texts are wide; ids are texts.
namespace Orvex::Native::Motion
{

enum class MotionTemplateDocumentNodeKind : std::uint32_t
{
    Layer = 1,
    Element = 2,
    Group = 3,
};

// An element property key, 1 to 85 (names and value kinds: MotionElementVocabulary.h).
// Numbers without a name are carried as they are and refused by the rules.
enum class MotionTemplateElementPropertyKey : std::uint32_t
{
    None = 0,
    X = 1,
    Y = 2,
    Z = 3,
    Width = 4,
    Height = 5,
    RotationX = 6,
    RotationY = 7,
    RotationZ = 8,
    ScaleZ = 9,
    Size = 10,
    OpacityPercent = 11,
    Fill = 12,
    Stroke = 13,
    Text = 14,
    Font = 15,
    Style = 16,
    Weight = 17,
    Underline = 18,
    Strikeout = 19,
    WordWrap = 20,
    VerticalText = 21,
    AutoSize = 22,
    AutoShrink = 23,
    HorizontalAlign = 24,
    VerticalAlign = 25,
    ImagePath = 26,
    ImageSequenceFrameCount = 27,
    ImageSequenceFrameRate = 28,
    ImageSequenceLoop = 29,
    Text3DAngle = 30,
    Text3DDepth = 31,
    Text3DColor = 32,
    TickerDirection = 33,
    TickerGap = 34,
    TickerSpeed = 35,
    TickerLoop = 36,
    TickerPaused = 37,
    TimerStartSeconds = 38,
    TimerDurationSeconds = 39,
    DataHidden = 40,
    DataEventsDisabled = 41,
    DataField = 43,
    TextType = 44,
    TextFlipHorizontal = 45,
    TextFlipVertical = 46,
    TextTimerFormat = 47,
    TextTimerCustomFormat = 48,
    TextDateTimeFormat = 49,
    TextDateTimeCustomFormat = 50,
    TextDateTimeTimeZoneId = 51,
    ImageFlipHorizontal = 52,
    ImageFlipVertical = 53,
    Text3DBevelSize = 54,
    Text3DBevelColor = 55,
    Text3DLightAngle = 56,
    Text3DLightIntensity = 57,
    Text3DShading = 58,
    Text3DPerspective = 59,
    QrBackgroundColor = 60,
    QrErrorCorrectionLevel = 61,
    QrQuietZoneModules = 62,
    QrModuleStyle = 63,
    QrFinderStyle = 64,
    QrLogoPath = 65,
    QrLogoSizePercent = 66,
    QrLogoBackgroundColor = 67,
    QrLogoShape = 68,
    SubtitleHighlightEnabled = 69,
    SubtitleHighlightMode = 70,
    SubtitleActiveWordIndex = 71,
    SubtitleProgress = 72,
    SubtitleHighlightCornerRadius = 73,
    FillBrandColor = 74,
    StrokeBrandColor = 75,
    Text3DColorBrandColor = 76,
    Text3DBevelColorBrandColor = 77,
    QrBackgroundColorBrandColor = 78,
    QrLogoBackgroundColorBrandColor = 79,
    ReplaceWithBrandFont = 80,
    AutoUppercase = 81,
    RightToLeft = 82,
    CubeGeometry = 83,
    TickerAppend = 84,
    CompositingMode = 85,
};

// An effect property key; the named values are 2 to 84 without 9, 10, 11, 13 and 45
// (names: MotionEffectVocabulary.h).
enum class MotionTemplateEffectPropertyKey : std::uint32_t
{
    None = 0,
    Color = 2,
    Opacity = 3,
    CropLeft = 4,
    CropTop = 5,
    CropRight = 6,
    CropBottom = 7,
    StrokeThicknessLeft = 8,
    StrokeDirection = 12,
    StrokeOffset = 14,
    GradientAngle = 15,
    GradientType = 16,
    GradientWrap = 17,
    GradientStartColor = 18,
    GradientEndColor = 19,
    GradientStartPosition = 20,
    GradientEndPosition = 21,
    GradientOffset = 22,
    CornerSlot = 23,
    CornerAmount = 24,
    Corner1Amount = 25,
    Corner2Amount = 26,
    CornerReduceMode = 27,
    ImageFillSizeMode = 28,
    ImageFillWrapX = 29,
    ImageFillWrapY = 30,
    ImageFillScaleX = 31,
    ImageFillScaleY = 32,
    ShadowAngle = 33,
    ShadowDistance = 34,
    GlowSize = 35,
    GlowIntensity = 36,
    GlowThreshold = 37,
    GlowPaddingAmount = 38,
    GlowPadding = 39,
    GlowIgnoreSourceBorder = 40,
    GlowBlurType = 41,
    GlowPosition = 42,
    MaskOpacity = 43,
    MaskInvert = 44,
    BoundingPaddingLeft = 46,
    BoundingPaddingTop = 47,
    BoundingPaddingRight = 48,
    BoundingPaddingBottom = 49,
    ShadowBlur = 50,
    ShadowSpread = 51,
    FitTarget = 52,
    FitPaddingLeft = 53,
    FitPaddingTop = 54,
    FitPaddingRight = 55,
    FitPaddingBottom = 56,
    FitOffsetX = 57,
    FitOffsetY = 58,
    FollowTransformSource = 59,
    ShapeKind = 60,
    ShapeMaskPath = 61,
    Corner3Amount = 62,
    Corner4Amount = 63,
    StrokeStyle = 64,
    StrokeSpacing = 65,
    StrokeTrimStart = 66,
    StrokeTrimEnd = 67,
    StrokeTrimOffset = 68,
    SkewX = 69,
    SkewY = 70,
    ReflectionSize = 71,
    ReflectionOpacity = 72,
    ReflectionDistance = 73,
    ReflectionFade = 74,
    FeatherAmount = 75,
    TextureFlipHorizontal = 76,
    TextureFlipVertical = 77,
    ColorBrandColor = 78,
    GradientStartColorBrandColor = 79,
    GradientEndColorBrandColor = 80,
    FitSizing = 81,
    FitAnchor = 82,
    FitGrowOnly = 83,
    FitAdjustContents = 84,
};

// An animation parameter (names and tables: MotionAnimationParameters.h).
enum class MotionAnimationParameterKey : std::uint32_t
{
    Origin = 0,
    RotationDirection = 1,
    HiddenScale = 2,
    ShownScale = 3,
    HiddenOpacity = 4,
    ShownOpacity = 5,
    Travel = 6,
    Rebound = 7,
    Angle = 8,
    Turns = 9,
    HiddenExtent = 10,
    ShownExtent = 11,
    Strength = 12,
    Cycles = 13,
    StartOffset = 14,
    EndOffset = 15,
    FirstFrame = 16,
    LastFrame = 17,
    StartX = 18,
    StartY = 19,
    StartWidth = 20,
    StartHeight = 21,
    StartRotation = 22,
    StartOpacity = 23,
    EndX = 24,
    EndY = 25,
    EndWidth = 26,
    EndHeight = 27,
    EndRotation = 28,
    EndOpacity = 29,
};

// Element property value kinds.
inline constexpr std::uint32_t kMotionElementValueText = 1;
inline constexpr std::uint32_t kMotionElementValueNumber = 2;
inline constexpr std::uint32_t kMotionElementValueBoolean = 3;

struct MotionTemplateElementPropertyRecord
{
    MotionTemplateElementPropertyKey Key = MotionTemplateElementPropertyKey::None;
    // 1 text, 2 number, 3 boolean; readers take the field it names.
    std::uint32_t ValueKind = kMotionElementValueText;
    std::wstring Text;
    double Number = 0.0;
    bool Boolean = false;

    bool operator==(const MotionTemplateElementPropertyRecord&) const = default;
};

// Effect property values are always texts (numbers in invariant form, colours
// "#AARRGGBB", flags "true"/"false").
struct MotionTemplateEffectPropertyRecord
{
    MotionTemplateEffectPropertyKey Key = MotionTemplateEffectPropertyKey::None;
    std::wstring Text;

    bool operator==(const MotionTemplateEffectPropertyRecord&) const = default;
};

struct MotionAnimationParameterOverride
{
    MotionAnimationParameterKey Key = MotionAnimationParameterKey::Origin;
    double Value = 0.0;

    bool operator==(const MotionAnimationParameterOverride&) const = default;
};

// A start or end pose of an animation; Opacity is a fraction 0..1.
struct MotionTemplateAnimationKeyframeRecord
{
    double X = 0.0;
    double Y = 0.0;
    double Width = 0.0;
    double Height = 0.0;
    double RotationDegrees = 0.0;
    double Opacity = 1.0;

    bool operator==(const MotionTemplateAnimationKeyframeRecord&) const = default;
};

struct MotionTemplateDocumentNodeRecord
{
    std::wstring Id;
    // Empty for a top-level node.
    std::wstring ParentId;
    std::wstring Name;
    MotionTemplateDocumentNodeKind Kind = MotionTemplateDocumentNodeKind::Layer;
    // Elements only.
    std::wstring ElementKind;
    // Stacking order among siblings, compared as unsigned.
    std::uint32_t ZIndex = 0;
    bool Visible = true;
    bool Locked = false;
    double X = 0.0;
    double Y = 0.0;
    double Width = 0.0;
    double Height = 0.0;
    double RotationDegrees = 0.0;
    std::wstring DataFieldId;
    // At most one per key.
    std::vector<MotionTemplateElementPropertyRecord> Properties;

    bool operator==(const MotionTemplateDocumentNodeRecord&) const = default;
};

struct MotionTemplateDocumentEffectRecord
{
    std::wstring Id;
    std::wstring NodeId;
    std::wstring Name;
    std::wstring Kind;
    std::uint32_t Order = 0;
    bool Enabled = true;
    std::vector<MotionTemplateEffectPropertyRecord> Properties;

    bool operator==(const MotionTemplateDocumentEffectRecord&) const = default;
};

struct MotionTemplateDocumentDataFieldRecord
{
    std::wstring Id;
    std::wstring Key;
    std::wstring Name;
    std::wstring Kind;
    std::wstring DefaultValue;
    std::wstring SourceName;
    std::uint32_t Order = 0;
    bool RuntimeVisible = true;
    bool Exposed = false;
    // Not stored: (element property key, text) pairs a render element takes over while
    // the field's value equals DefaultValue.
    std::vector<std::pair<std::uint32_t, std::wstring>> InlineImages;

    bool operator==(const MotionTemplateDocumentDataFieldRecord&) const = default;
};

struct MotionTemplateDocumentAnimationRecord
{
    std::wstring Id;
    std::wstring TargetNodeId;
    std::wstring Storyboard;
    std::wstring PresetId;
    std::wstring DisplayName;
    std::wstring Direction;
    std::wstring Easing;
    std::uint32_t Order = 0;
    double DelaySeconds = 0.0;
    double DurationSeconds = 0.5;
    double Speed = 1.0;
    bool Enabled = true;
    bool Reverse = false;
    bool HasStartKeyframe = false;
    bool HasEndKeyframe = false;
    MotionTemplateAnimationKeyframeRecord StartKeyframe;
    MotionTemplateAnimationKeyframeRecord EndKeyframe;
    // Values that differ from the preset's defaults, at most one per key.
    std::vector<MotionAnimationParameterOverride> Parameters;

    bool operator==(const MotionTemplateDocumentAnimationRecord&) const = default;
};

struct MotionTemplateAnimationStoryboardDescriptor
{
    std::wstring Name;
    std::wstring DisplayName;
    // 1 event, 2 continuous (bit values).
    std::int32_t Kind = 1;
    std::wstring LocalizationKey;

    bool operator==(const MotionTemplateAnimationStoryboardDescriptor&) const = default;
};

struct MotionTemplateAnimationPresetDescriptor
{
    std::wstring Id;
    std::wstring DisplayName;
    std::wstring Category;
    // Empty, or the canonical element kind the target must have.
    std::wstring RequiredElementKind;
    std::wstring DefaultDirection;
    std::wstring DefaultEasing;
    std::int32_t AllowedStoryboardKinds = 0;
    double DefaultDurationSeconds = 0.0;
    bool Preferred = false;
    // Bits: 1 direction, 2 easing, 4 delay, 8 duration, 16 speed, 32 enabled, 64 reverse.
    std::uint32_t AllowedProperties = 0;
    std::wstring DisplayNameKey;
    std::wstring CategoryKey;

    bool operator==(const MotionTemplateAnimationPresetDescriptor&) const = default;
};

struct MotionTemplateAnimationOptionDescriptor
{
    std::wstring Id;
    std::wstring DisplayName;
    std::wstring LocalizationKey;

    bool operator==(const MotionTemplateAnimationOptionDescriptor&) const = default;
};

// Prepared package asset files: normalized package reference to the prepared file.
using MotionTemplatePackageAssetPaths = std::map<std::wstring, std::wstring>;

struct MotionTemplateDocumentSnapshot
{
    std::wstring DocumentId;
    std::wstring Title;
    std::wstring SourceTemplateId;
    // Not stored: the package the document was read from or last saved to.
    std::wstring PackagePath;
    // Not stored; shared by copies, absent until prepared.
    std::shared_ptr<const MotionTemplatePackageAssetPaths> PackageAssetPaths;
    bool WidgetTemplate = false;
    std::wstring SelectedNodeId;
    std::vector<std::wstring> SelectedNodeIds;
    std::uint32_t Width = 1920;
    std::uint32_t Height = 1080;
    MotionTemplateAuthoringRenderSettings AuthoringRenderSettings;
    bool HasUnsavedChanges = false;
    std::uint64_t Revision = 0;
    bool MasterClockPaused = false;
    // 0 stopped, 1 playing, 2 paused.
    std::int32_t PreviewState = 0;
    std::wstring PreviewTargetId;
    double PreviewTimeSeconds = 0.0;
    double PreviewDurationSeconds = 0.0;
    bool PreviewLoops = false;
    bool GuidesVisible = false;
    std::vector<MotionTemplateDocumentNodeRecord> Nodes;
    std::vector<MotionTemplateDocumentEffectRecord> Effects;
    std::vector<MotionTemplateDocumentDataFieldRecord> DataFields;
    std::vector<MotionTemplateDocumentAnimationRecord> Animations;
    // Filled only in the copy handed to the host.
    std::vector<MotionTemplateAnimationStoryboardDescriptor> StoryboardCatalog;
    std::vector<MotionTemplateAnimationPresetDescriptor> PresetCatalog;
    std::vector<MotionTemplateAnimationOptionDescriptor> DirectionCatalog;
    std::vector<MotionTemplateAnimationOptionDescriptor> EasingCatalog;
    MotionResult LastResult;
};

// What the host reads after a command.
struct MotionTemplateDocumentDelta
{
    MotionResult Result;
    std::wstring DocumentId;
    std::wstring Title;
    std::wstring PackagePath;
    std::wstring SelectedNodeId;
    std::vector<std::wstring> SelectedNodeIds;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    bool HasUnsavedChanges = false;
    std::uint64_t Revision = 0;
    bool MasterClockPaused = false;
    std::int32_t PreviewState = 0;
    std::wstring PreviewTargetId;
    double PreviewTimeSeconds = 0.0;
    double PreviewDurationSeconds = 0.0;
    bool GuidesVisible = false;
    bool DocumentChanged = false;
    bool SelectionChanged = false;
    bool CanvasChanged = false;
    bool PreviewChanged = false;
    std::vector<MotionTemplateDocumentNodeRecord> Nodes;
    std::vector<std::wstring> NodeIds;
    std::vector<MotionTemplateDocumentEffectRecord> Effects;
    std::vector<std::wstring> EffectIds;
    std::vector<MotionTemplateDocumentDataFieldRecord> DataFields;
    std::vector<std::wstring> DataFieldIds;
    std::vector<MotionTemplateDocumentAnimationRecord> Animations;
    std::vector<std::wstring> AnimationIds;
};

using MotionTemplateDocumentCommandKind = std::uint32_t;

// One editing command as the runtime's interface layer hands it over.
struct MotionTemplateDocumentCommand
{
    MotionTemplateDocumentCommandKind Kind = 0;
    std::wstring TargetId;
    std::wstring Argument;
    std::wstring Value;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    // Bit 0 is the command's boolean option.
    std::uint32_t Flags = 0;
    std::uint32_t DurationMilliseconds = 0;
    // At most 128 characters; the document the sender believes is open.
    std::wstring ExpectedDocumentId;
};

// One catalog entry of a template package file.
struct MotionTemplatePackageRecord
{
    std::filesystem::path PackagePath;
    std::wstring Category;
    std::wstring TemplateId;
    std::wstring Name;
    std::wstring Format;
    std::wstring ResolutionPreset;
    std::wstring Preview;
    std::uint32_t SchemaVersion = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    MotionTemplateAuthoringRenderSettings AuthoringRenderSettings;
    std::uint32_t AssetCount = 0;
    std::uint32_t ElementCount = 0;
    std::uint32_t DataFieldCount = 0;
    std::uint64_t PackageSizeBytes = 0;
    std::uint64_t ProjectSizeBytes = 0;
    std::uint64_t PreviewSizeBytes = 0;
    bool Referenced = false;
    std::vector<std::uint8_t> PreviewPng;
};

namespace Templates
{

// One built-in template: the document and where the catalog synchronisation writes it.
struct BuiltInMotionTemplateDefinition
{
    // Below the library kind's folder; may be empty.
    std::wstring Folder;
    // The package file name without its extension.
    std::wstring FileStem;
    std::wstring TemplateId;
    std::wstring Name;
    MotionTemplateDocumentSnapshot Document;
    std::wstring LibraryKind;
};

} // namespace Templates

// The source template id of the subtitle template document.
inline constexpr std::wstring_view kSubtitleTemplateDocumentSourceTemplateId = L"native-subtitle-template-designer";
inline constexpr std::wstring_view kSubtitleTemplateHighlightElementName = L"Highlight";
inline constexpr std::wstring_view kSubtitleTemplateBackgroundElementName = L"Subtitle Background";
inline constexpr std::wstring_view kSubtitleTemplateRuntimeTextFieldKey = L"SubtitleText";

// Exactly the subtitle template's source template id, code unit by code unit.
bool MotionDocumentIsSubtitleTemplate(const MotionTemplateDocumentSnapshot& document);

// The refusal of structure edits in the subtitle template document.
MotionResult SubtitleTemplateFixedStructureFailure();

// The one text form of numbers in documents: 17 significant digits in the general
// format, a full stop, no grouping, whatever the locale (0.1 is
// "0.10000000000000001", 1e21 "1e+21", negative zero "-0", NaN "nan").
std::wstring MotionTemplateInvariantNumber(double value);

// The first node with that id; null for none.
const MotionTemplateDocumentNodeRecord* FindDocumentNode(const MotionTemplateDocumentSnapshot& document,
                                                         std::wstring_view id);
MotionTemplateDocumentNodeRecord* FindDocumentNode(MotionTemplateDocumentSnapshot& document, std::wstring_view id);

// The node and every ancestor reached through ParentId (each id once; a missing parent
// or a repeated id ends the walk) are visible / one of them is locked.
bool DesignerNodeVisibleInHierarchy(const MotionTemplateDocumentSnapshot& document,
                                    const MotionTemplateDocumentNodeRecord& node);
bool DesignerNodeLockedInHierarchy(const MotionTemplateDocumentSnapshot& document,
                                   const MotionTemplateDocumentNodeRecord& node);

// Following ParentId upward from the node reaches `ancestorId`; a missing parent or a
// repeated id ends the walk with false.
bool DesignerNodeIsDescendantOf(const MotionTemplateDocumentSnapshot& document,
                                const MotionTemplateDocumentNodeRecord& node, std::wstring_view ancestorId);

} // namespace Orvex::Native::Motion
