// The shader effects' interface texts as the host's filter list reads them: the real
// plug-in found through the runtime's provider registry (no graphics device, so its
// effects are listed only), each record localized from the English catalog.
#include "runtime/core/filters/FilterProviderRegistry.h"
#include "runtime/core/filters/ProviderFilterDescriptors.h"
#include "runtime/session/UiLocalization.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
namespace Runtime = Orvex::Native::Runtime;

std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (const wchar_t unit : text)
    {
        narrow.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return narrow;
}

TEST(ShaderEffectTexts, LocalizingThePluginsListLeavesEveryTextAsThePluginNamesIt)
{
    const Orvex::Tests::TemporaryFolder root;
    const std::filesystem::path folder = Core::FilterProviderDirectory(root.Path());
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ORVEX_TEST_SHADER_FILTERS_MODULE, folder / "Orvex.Native.ShaderFilters.so");
    Core::FilterProviderBackendContext context;
    context.payloadRoot = root.Path();
    context.providerDirectory = folder;
    auto& registry = Core::FilterProviderRegistry::Instance();
    registry.DiscoverProviderCatalogModules(context);

    std::vector<Core::FilterCatalogRecord> records;
    for (const Core::FilterCatalogRecord& record : *registry.Catalog())
    {
        if (record.providerId == Core::kShaderEffectsProviderId)
        {
            records.push_back(record);
        }
    }
    registry.UnloadProviderModules();
    // The generated effects with bodies are listed beside the built-ins.
    ASSERT_GT(records.size(), 20U);
    const std::vector<Core::FilterCatalogRecord> own = records;
    ASSERT_NO_THROW(Runtime::LocalizeFilterCatalogForUi(records));
    bool sawBilingual = false;
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const Core::FilterCatalogRecord& localized = records[i];
        const Core::FilterCatalogRecord& plugin = own[i];
        SCOPED_TRACE(Narrow(plugin.kind));
        EXPECT_EQ(localized.name, plugin.name);
        EXPECT_EQ(localized.description, plugin.description);
        EXPECT_EQ(localized.category, L"Orvex Shader Effects");
        ASSERT_EQ(localized.parameters.size(), plugin.parameters.size());
        for (std::size_t p = 0; p < plugin.parameters.size(); ++p)
        {
            EXPECT_EQ(localized.parameters[p].label, plugin.parameters[p].label) << Narrow(plugin.parameters[p].id);
            ASSERT_EQ(localized.parameters[p].options.size(), plugin.parameters[p].options.size());
            for (std::size_t o = 0; o < plugin.parameters[p].options.size(); ++o)
            {
                EXPECT_EQ(localized.parameters[p].options[o].label, plugin.parameters[p].options[o].label);
            }
            // The panel's labels are one wide character per character, as the catalog holds them.
            if (plugin.kind == L"orvex_shader_3d_panel" && plugin.parameters[p].id == L"scale")
            {
                EXPECT_EQ(localized.parameters[p].label, L"\u5927\u304D\u3055 / Scale");
                sawBilingual = true;
            }
        }
    }
    EXPECT_TRUE(sawBilingual);
}

} // namespace
