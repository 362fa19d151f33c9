/*
 * Declares the functions that fill the built-in template catalog: one that returns a whole catalog
 * by value, and one per family that adds to a vector the caller owns. Since a family appends at
 * the end, the order of the calls is the order of the entries: called on a catalog of ten, a
 * family with three templates gives entries 10 to 12. The render settings go in by const
 * reference, so one settings object can serve a whole run of calls.
 */
#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"

#include <vector>

// One function per built-in template family: each appends its templates, in its table's
// order, to the catalog; none reads or changes what the catalog already holds.
namespace Orvex::Native::Motion::Templates::Detail
{

using BuiltInCatalog = std::vector<BuiltInMotionTemplateDefinition>;

// Every family in the catalog's order; what BuildBuiltInMotionTemplateCatalog yields
// unless a test installed its own catalog.
BuiltInCatalog BuildBuiltInTemplateCatalog(const MotionTemplateAuthoringRenderSettings& settings);

// A family returns no count or status, so a caller that needs to know what was added compares the
// catalog's size before and after. Appending can reallocate the vector, so pointers, references
// and iterators into the catalog must not be kept across a call.
void BuildAdditionalChatTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildExtendedChatTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildStreamWidgetTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildAdditionalHeadlineTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildHeadlineTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildExtendedHeadlineTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildGuestInformationTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildPlatformChatTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildLiveChatTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildCapsuleLiveChatTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildSocialHandleTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildLowerThirdTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildNewsTickerTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildProfessionalCaptionTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildScoreboardTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildStingerTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildAdditionalTickerTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildCrawlTickerTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildHeadlineSizeTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildSubtitleStyleTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildProfessionalTypographyTemplates(BuiltInCatalog& catalog,
                                          const MotionTemplateAuthoringRenderSettings& settings);
void BuildProfessionalScaleTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildProfessionalTimerTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
void BuildUtilityTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);
// A declaration alone adds nothing: a family's templates appear only where its function is called,
// and calling it twice on one catalog appends them twice, since it does not look at the entries
// already there.
void BuildTimerTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings);

} // namespace Orvex::Native::Motion::Templates::Detail
