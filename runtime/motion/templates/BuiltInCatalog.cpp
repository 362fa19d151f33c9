// The built-in template catalog: every family appended in the catalog's fixed order.

#include "runtime/motion/templates/TemplateFamilies.h"

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

using FamilyBuilder = void (*)(BuiltInCatalog&, const MotionTemplateAuthoringRenderSettings&);

// In catalog order.
constexpr FamilyBuilder kFamilyOrder[] = {
    BuildHeadlineTemplates,
    BuildLowerThirdTemplates,
    BuildGuestInformationTemplates,
    BuildPlatformChatTemplates,
    BuildLiveChatTemplates,
    BuildCapsuleLiveChatTemplates,
    BuildSocialHandleTemplates,
    BuildScoreboardTemplates,
    BuildStingerTemplates,
    BuildNewsTickerTemplates,
    BuildAdditionalHeadlineTemplates,
    BuildAdditionalChatTemplates,
    BuildAdditionalTickerTemplates,
    BuildExtendedHeadlineTemplates,
    BuildExtendedChatTemplates,
    BuildCrawlTickerTemplates,
    BuildHeadlineSizeTemplates,
    BuildTimerTemplates,
    BuildUtilityTemplates,
    BuildSubtitleStyleTemplates,
    BuildProfessionalTypographyTemplates,
    BuildProfessionalScaleTemplates,
    BuildProfessionalTimerTemplates,
    BuildProfessionalCaptionTemplates,
    BuildStreamWidgetTemplates,
};

// The finished catalog's size: the vector never reallocates.
constexpr std::size_t kReservedDefinitions = 394;

} // namespace

// Passes one catalog through the family builders in turn, so an entry's position follows from its
// family's place in kFamilyOrder and from the order inside that family. The same render settings
// reach all of them.
BuiltInCatalog BuildBuiltInTemplateCatalog(const MotionTemplateAuthoringRenderSettings& settings)
{
    BuiltInCatalog catalog;
    // Reserving affects speed only, not the content: a catalog that outgrows the number still
    // works, but moves its definitions while growing.
    catalog.reserve(kReservedDefinitions);
    for (const FamilyBuilder family : kFamilyOrder)
    {
        // Each builder gets the catalog by reference, with whatever earlier families added already
        // in it.
        family(catalog, settings);
    }
    return catalog;
}

} // namespace Orvex::Native::Motion::Templates::Detail
