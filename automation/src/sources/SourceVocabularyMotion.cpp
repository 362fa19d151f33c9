/*
 * Describes the settings of subtitle and camera grid sources as constant tables of bounds, start
 * values and options. MotionSourceVocabulary finds the row for a source type, and for a camera
 * grid that row holds both members and choices. A subtitle row holds members alone, because its
 * two choices name lists to draw from instead of fixed options and come from
 * SubtitleSourceChoices. DefaultChoiceOption turns the start index stored in a choice into the
 * option itself. All results point into static data or into the choice passed in, so callers own
 * nothing.
 */
#include "automation/src/sources/SourceVocabulary.h"

#include <array>

namespace Orvex::Native::Automation
{

namespace
{

constexpr MemberKind B = MemberKind::Boolean;
constexpr MemberKind U = MemberKind::Unsigned;
constexpr MemberKind R = MemberKind::Real;

// A margin of a whole side would leave no room for the guest info: the bound is the
// largest real below 100 percent.
constexpr double kBelowHundred = 99.99999999999999;

// The confidence threshold is a fraction from 0 to 1, so 0.75 stands for three quarters; the
// percent members of the camera grid run on a scale up to 100 instead. Switches that give no third
// number take the default of the struct.
constexpr std::array<SettingMember, 8> kSubtitleMembers{{
    {"liveCaptionsEnabled", L"automation.sourceSubtitle.liveCaptions", B, 0, 1, 1},
    {"wordHighlightEnabled", L"automation.sourceSubtitle.wordHighlight", B, 0, 1, 1},
    {"showPartialResults", L"automation.sourceSubtitle.partialResults", B, 0, 1, 1},
    {"maxCharactersPerLine", L"automation.sourceSubtitle.maxCharacters", U, 16, 96, 42},
    {"maxSubtitleLines", L"automation.sourceSubtitle.maxLines", U, 1, 4, 2},
    {"confidenceThreshold", L"automation.sourceSubtitle.confidence", R, 0, 1, 0.75},
    {"autoPunctuation", L"automation.sourceSubtitle.autoPunctuation", B, 0, 1, 1},
    {"profanityFilter", L"automation.sourceSubtitle.profanityFilter", B, 0, 1},
}};

// Each range is checked on its own terms, since a row cannot refer to another row. The dots in a
// key such as infoTemplate.placement.gap-like paths are part of the key text. The two font sizes
// share the range 1 to 500 and start at its opposite ends, 1 and 500, so the starting minimum lies
// below the starting maximum.
constexpr std::array<SettingMember, 14> kCameraGridMembers{{
    {"useLocalInfoGraphics", L"guest.infoGraphic.useLocal", B, 0, 1},
    {"width", L"automation.sourceCameraGrid.width.WorkspaceCommandModel.VisitConfiguredSourceSettings", U, 1, 8192,
     1920},
    {"height", L"automation.sourceCameraGrid.height.WorkspaceCommandModel.VisitConfiguredSourceSettings", U, 1, 8192,
     1080},
    {"participantCount", L"automation.sourceCameraGrid.participantCount", U, 1, 12, 4},
    {"containerCornerRadiusPercent", L"automation.sourceCameraGrid.containerCornerRadiusPercent", R, 0, 100, 5},
    {"gap", L"automation.sourceCameraGrid.gap", R, 0, 512},
    {"containerMargin", L"automation.sourceCameraGrid.containerMargin", R, 0, 512},
    {"containerPadding", L"automation.sourceCameraGrid.containerPadding", R, 0, 512},
    {"infoTemplate.placement.marginLeftPercent",
     L"automation.sourceCameraGrid.infoTemplate.placement.marginLeftPercent", R, 0, kBelowHundred},
    {"infoTemplate.placement.marginRightPercent",
     L"automation.sourceCameraGrid.infoTemplate.placement.marginRightPercent", R, 0, kBelowHundred},
    {"infoTemplate.placement.marginTopPercent", L"automation.sourceCameraGrid.infoTemplate.placement.marginTopPercent",
     R, 0, kBelowHundred},
    {"infoTemplate.placement.marginBottomPercent",
     L"automation.sourceCameraGrid.infoTemplate.placement.marginBottomPercent", R, 0, kBelowHundred},
    {"infoTemplate.placement.minimumFontSize", L"automation.sourceCameraGrid.infoTemplate.placement.minimumFontSize",
     R, 1, 500, 1},
    {"infoTemplate.placement.maximumFontSize", L"automation.sourceCameraGrid.infoTemplate.placement.maximumFontSize",
     R, 1, 500, 500},
}};

// The order of the options matters in this and the following lists, because the choices below pick
// their start option by position. Moving an entry changes the start value without any error from
// the compiler.
constexpr std::array<ChoiceOption, 2> kGridFitOptions{{{L"Fit", L"automation.sourceCameraGrid.option.Fit"},
                                                       {L"Fill", L"automation.sourceCameraGrid.option.Fill"}}};
constexpr std::array<ChoiceOption, 3> kGridHorizontalOptions{{{L"Left", L"automation.sourceCameraGrid.option.Left"},
                                                              {L"Center", L"automation.sourceCameraGrid.option.Center"},
                                                              {L"Right", L"automation.sourceCameraGrid.option.Right"}}};
constexpr std::array<ChoiceOption, 3> kGridVerticalOptions{
    {{L"Top", L"automation.sourceCameraGrid.option.Top"},
     {L"Center", L"automation.sourceCameraGrid.option.Center.WorkspaceCommandModel.HasConfiguredCaptureTarget"},
     {L"Bottom", L"automation.sourceCameraGrid.option.Bottom"}}};
constexpr std::array<ChoiceOption, 3> kGridShapeOptions{
    {{L"Rectangle", L"automation.sourceCameraGrid.option.Rectangle"},
     {L"Circle", L"automation.sourceCameraGrid.option.Circle"},
     {L"Square", L"automation.sourceCameraGrid.option.Square"}}};
constexpr std::array<ChoiceOption, 2> kGridCornerOptions{
    {{L"Straight", L"automation.sourceCameraGrid.option.Straight"},
     {L"Rounded", L"automation.sourceCameraGrid.option.Rounded"}}};
constexpr std::array<ChoiceOption, 2> kGridInfoTargetOptions{{{L"media", L"automation.sourceCameraGrid.option.Media"},
                                                              {L"slot", L"automation.sourceCameraGrid.option.Slot"}}};
// The info placement values are lower case, "left" instead of "Left", so these lists cannot be
// replaced by the grid alignment lists above even though the words are the same. The label keys
// differ as well.
constexpr std::array<ChoiceOption, 3> kGridInfoHorizontalOptions{
    {{L"left", L"automation.sourceCameraGrid.option.Left.WorkspaceCommandModel.HasConfiguredCaptureTarget"},
     {L"center", L"automation.sourceCameraGrid.option.Center.WorkspaceCommandModel.HasConfiguredCaptureTarget2"},
     {L"right", L"automation.sourceCameraGrid.option.Right.WorkspaceCommandModel.HasConfiguredCaptureTarget"}}};
constexpr std::array<ChoiceOption, 3> kGridInfoVerticalOptions{
    {{L"top", L"automation.sourceCameraGrid.option.Top.WorkspaceCommandModel.HasConfiguredCaptureTarget"},
     {L"center", L"automation.sourceCameraGrid.option.Center.WorkspaceCommandModel.HasConfiguredCaptureTarget3"},
     {L"bottom", L"automation.sourceCameraGrid.option.Bottom.WorkspaceCommandModel.HasConfiguredCaptureTarget"}}};

// The last number of each row is the position of the start option, counted from 0. For
// horizontalAlignment it is 1, which picks Center out of Left, Center, Right; for verticalAnchor
// it is 2, which picks bottom out of top, center, bottom.
constexpr std::array<ChoiceSetting, 8> kCameraGridChoices{{
    {"slotFitMode", L"automation.sourceCameraGrid.slotFitMode", kGridFitOptions, false, 0},
    {"horizontalAlignment", L"automation.sourceCameraGrid.horizontalAlignment", kGridHorizontalOptions, false, 1},
    {"verticalAlignment", L"automation.sourceCameraGrid.verticalAlignment", kGridVerticalOptions, false, 1},
    {"containerShape", L"automation.sourceCameraGrid.containerShape", kGridShapeOptions, false, 0},
    {"containerCornerStyle", L"automation.sourceCameraGrid.containerCornerStyle", kGridCornerOptions, false, 0},
    {"infoTemplate.placement.anchorTarget", L"automation.sourceCameraGrid.infoTemplate.placement.anchorTarget",
     kGridInfoTargetOptions, false, 0},
    {"infoTemplate.placement.horizontalAnchor",
     L"automation.sourceCameraGrid.infoTemplate.placement.horizontalAnchor", kGridInfoHorizontalOptions, false, 1},
    {"infoTemplate.placement.verticalAnchor", L"automation.sourceCameraGrid.infoTemplate.placement.verticalAnchor",
     kGridInfoVerticalOptions, false, 2},
}};

// A row names the list its values are drawn from, templates or audio buses, and holds no options
// itself. The last text is the start value, so audioBus starts at Master.
constexpr std::array<SubtitleChoice, 2> kSubtitleChoices{{
    {"templateId", L"automation.sourceSubtitle.template", SubtitleChoice::List::Templates, L""},
    {"audioBus", L"automation.sourceSubtitle.audioBus", SubtitleChoice::List::AudioBuses, L"Master"},
}};

// The empty braces in the Subtitle row stand for its choices, which have a different type and
// therefore cannot be placed in this row.
const std::array<SourceVocabulary, 2> kMotion{{
    {SourceType::Subtitle, {}, kSubtitleMembers, false, false},
    {SourceType::DynamicCameraGrid, kCameraGridChoices, kCameraGridMembers, false, false, true},
}};

} // namespace

// Returns the address of the row in the static table, or null for a type other than the two
// listed, so callers have to test the result.
const SourceVocabulary* MotionSourceVocabulary(SourceType type) noexcept
{
    for (const SourceVocabulary& vocabulary : kMotion)
    {
        if (vocabulary.type == type)
        {
            return &vocabulary;
        }
    }
    return nullptr;
}

// Complements the Subtitle row of MotionSourceVocabulary, whose own choice list is empty. The span
// stays valid for the whole run.
std::span<const SubtitleChoice> SubtitleSourceChoices() noexcept
{
    return kSubtitleChoices;
}

// Gives the start option of a choice and falls back to the first one when the index lies past the
// end: with three options, index 2 gives the third and index 5 gives the first. The choice must
// have at least one option, because the fallback reads position 0. The result is a reference into
// the options of the choice, so it lasts only as long as they do.
const ChoiceOption& DefaultChoiceOption(const ChoiceSetting& choice) noexcept
{
    return choice.options[choice.defaultIndex < choice.options.size() ? choice.defaultIndex : 0];
}

} // namespace Orvex::Native::Automation
