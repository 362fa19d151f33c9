// The built-in template catalog: every family appended in the catalog's fixed order.
// A family whose templates the program does not build yet keeps its place in the order
// and adds nothing, so the families that are built stay where the full catalog puts them.

#include "runtime/motion/templates/TemplateFamilies.h"

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

using FamilyBuilder = void (*)(BuiltInCatalog&, const MotionTemplateAuthoringRenderSettings&);

// In catalog order; a null entry is a family still to come.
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
    nullptr, // additional chat
    BuildAdditionalTickerTemplates,
    BuildExtendedHeadlineTemplates,
    nullptr, // extended chat
    BuildCrawlTickerTemplates,
    BuildHeadlineSizeTemplates,
    BuildTimerTemplates,
    BuildUtilityTemplates,
    BuildSubtitleStyleTemplates,
    BuildProfessionalTypographyTemplates,
    BuildProfessionalScaleTemplates,
    BuildProfessionalTimerTemplates,
    BuildProfessionalCaptionTemplates,
    nullptr, // stream widgets
};

// A capacity hint: the finished catalog reallocates at most once, near its end.
constexpr std::size_t kReservedDefinitions = 394;

} // namespace

BuiltInCatalog BuildBuiltInTemplateCatalog(const MotionTemplateAuthoringRenderSettings& settings)
{
    BuiltInCatalog catalog;
    catalog.reserve(kReservedDefinitions);
    for (const FamilyBuilder family : kFamilyOrder)
    {
        if (family != nullptr)
        {
            family(catalog, settings);
        }
    }
    return catalog;
}

} // namespace Orvex::Native::Motion::Templates::Detail
