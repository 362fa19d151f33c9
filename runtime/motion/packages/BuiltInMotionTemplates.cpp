/*
 * Answers whether an id belongs to a fixed list of withdrawn templates, and builds the template
 * definitions for given render settings. The definitions come from a replaceable function held for
 * the whole process when one is set, and otherwise from Detail::BuildBuiltInTemplateCatalog. A
 * mutex guards that function, so it can be replaced on one thread while another builds a catalog;
 * the id list is constant and needs no lock. Replacing the function has no effect on the id check.
 */
#include "runtime/motion/packages/BuiltInMotionTemplates.h"

#include "runtime/motion/templates/TemplateFamilies.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace Orvex::Native::Motion::Templates
{
namespace
{

// These are views of string literals, so a lookup allocates nothing and the entries stay valid for
// the life of the program. Order carries no meaning, but an id taken off the list at once stops
// counting as retired.
constexpr std::wstring_view kRetiredBuiltInTemplateIds[] = {
    L"orvex-built-in-v1-score-matchline",
    L"orvex-built-in-v1-score-arena-compact",
    L"orvex-built-in-v1-score-court-panel",
    L"orvex-built-in-v1-score-set-tracker",
    L"orvex-built-in-v1-ticker-news-ribbon",
    L"orvex-built-in-v1-ticker-market-line",
    L"orvex-built-in-v1-ticker-sports-strip",
    L"orvex-built-in-v1-ticker-minimal-crawl",
    L"orvex-built-in-v1-guest-studio-identity",
    L"orvex-built-in-v1-guest-circle-accent",
    L"orvex-built-in-v1-guest-editorial",
    L"orvex-built-in-v1-guest-compact-speaker",
    L"orvex-built-in-v1-guest-offset-card",
    L"orvex-built-in-v1-guest-color-block",
    L"orvex-built-in-v1-guest-minimal",
    L"orvex-built-in-v1-guest-conference-rail",
    L"orvex-built-in-v1-chat-portrait-comment",
    L"orvex-built-in-v1-chat-clean-conversation",
    L"orvex-built-in-v1-chat-social-rail",
    L"orvex-built-in-v1-chat-creator-card",
    L"orvex-built-in-v1-chat-compact-reply",
    L"orvex-built-in-v1-chat-membership-note",
    L"orvex-built-in-v1-chat-paid-message",
    L"orvex-built-in-v1-chat-broadcast-conversation",
    L"motion-template_4327d7c8d21d44d392c6e08b9ff86121",
    L"motion-template_59f24438f1084ae08e329feb2dc8c96d",
    L"motion-template_921dd18013fa4db09234f60295c1b2f3",
    L"motion-template_542e91f27f4446dda00d68c8c9fde72f",
    L"motion-template_b0115e83f6404161b5540fbe6c1d0015",
    L"motion-template_5cf05b26b79847a9be27ceed7bf83a05",
    L"motion-template_7c84400bea344a0081bcb6694af54953",
    L"motion-template_2af862acc4f74808b5942f10e2a66bcb",
    L"motion-template_3d29b5dc315942359999506e0e1c9501",
    L"motion-template_482793abc3c940eda456a89bab087248",
    L"motion-template_c85e1c7f88bb4e749d4bbf4d7704bbd9",
    L"motion-template_fa70600619bd4fba9a3b2f6c1f1939bd",
    L"motion-template_3acb4d77de0043b78e58c98982a1c3cd",
    L"motion-template_fa7924cb9f774f578945d29b979ecf9d",
    L"motion-template_caf57009912d458aad1a8ac6e4b865cb",
    L"motion-template_747fb2a01af846d5b7ed863c721899f8",
    L"motion-template_e403cd8798c44a3eac9409636864b813",
    L"motion-template_b0939428a9e34ec1a88e210af2900556",
    L"motion-template_ed304ab2fbc040fea012d3427c62e202",
    L"motion-template_15f5cfd88e164bb2a83a1e9fb117834e",
    L"motion-template_47ca9f11ba2c4995af0741ecd7795739",
    L"motion-template_aee67b1250c04f9b914b27c2fc72e11a",
    L"motion-template_26b626e3434c4906afb35b2c1d6615d2",
    L"motion-template_f79009777dc6471d88708d1680ebe3dd",
    L"motion-template_36920f599ae84758baddc60513642de1",
    L"motion-template_0d5a53083eac4a50a0095c837e013911",
    L"motion-template_47e456a00c2f45ecac3157f1643134a7",
    L"motion-template_9d1555b9c2684ce1af440b2412e22287",
    L"motion-template_791053c1e25b46d1b48c4b7442d3fac4",
    L"motion-template_ea574131689d462992f0ba4289260638",
    L"motion-template_45897e1199a447e38adfcca6fe787604",
    L"motion-template_779a53b57e954506987bfa7564c43138",
    L"motion-template_66fabb05bbf44a2688e64e26f929e829",
    L"motion-template_cb1a175db1b94eb0b12dea15a6ea68a7",
    L"motion-template_0bf60afc051a4d80b70119ebb2c3b860",
    L"motion-template_518d09e0fd4d4135a8c4387d7e5a1a75",
    L"motion-template_cc83aceb901b4ab2838e28bf244f3e78",
    L"motion-template_c54f674e88764aff80c8b730e85ba5c2",
    L"motion-template_331da49248774b408dfc12697c37a6a8",
    L"motion-template_43ac3edca13a42328a3b6d79e4b89c6b",
    L"motion-template_68fe18e770604fb1bf9df24fdf2c6ffa",
    L"motion-template_3ca5bf14bbd540a1a13f054a7a08a8b8",
    L"motion-template_8edc10992a354cf58b7a8d2fceace97c",
    L"motion-template_44d60c9a300d48af8ea308840c708a7c",
    L"motion-template_b83883144bcd49029599af66b6e95347",
    L"motion-template_1d2f73277de5472fb3375db61cf309f3",
    L"motion-template_70bf80816e004c449786b2a4bfaa1b01",
    L"motion-template_2c44b6594a8841d8aaa06094b991686a",
    L"motion-template_a23ae69a08b246d4b3c0f7cc9e4a08a2",
    L"motion-template_5e1292db2cd74245a39b8764274f5914",
    L"motion-template_bd902f8a06e74ec2b7078f578b2eb30b",
    L"motion-template_62e885db1662481b8eb07897ab470e5b",
};

// As a function-local static, the mutex is constructed by its first caller, even one running
// during another file's static initialisation, and concurrent first calls still construct it once.
std::mutex& BuilderMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Holds an empty function until a replacement is stored. The reference exposes shared state, so
// BuilderMutex() must be held for as long as it is used.
BuiltInMotionTemplateCatalogBuilder& Builder()
{
    static BuiltInMotionTemplateCatalogBuilder builder;
    return builder;
}

} // namespace

bool IsRetiredBuiltInMotionTemplateId(std::wstring_view id)
{
    // The whole id has to match: "orvex-built-in-v1-guest" is only the start of several entries
    // and gives false.
    return std::find(std::begin(kRetiredBuiltInTemplateIds), std::end(kRetiredBuiltInTemplateIds), id) !=
           std::end(kRetiredBuiltInTemplateIds);
}

std::vector<BuiltInMotionTemplateDefinition>
BuildBuiltInMotionTemplateCatalog(const MotionTemplateAuthoringRenderSettings& settings)
{
    BuiltInMotionTemplateCatalogBuilder builder;
    {
        // The function is copied under the lock and called after its release. Calling it while
        // locked would make other threads wait for a whole catalog build, and a builder that
        // itself replaced the function would lock this non-recursive mutex twice on one thread.
        std::lock_guard lock(BuilderMutex());
        builder = Builder();
    }
    // An empty std::function tests false and so selects the built-in catalog.
    return builder ? builder(settings) : Detail::BuildBuiltInTemplateCatalog(settings);
}

void SetBuiltInMotionTemplateCatalogForTesting(BuiltInMotionTemplateCatalogBuilder builder)
{
    std::lock_guard lock(BuilderMutex());
    // A build already under way works on its own copy, so this assignment does not disturb it.
    Builder() = std::move(builder);
}

} // namespace Orvex::Native::Motion::Templates
