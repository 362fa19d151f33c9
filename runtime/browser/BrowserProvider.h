#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"

#include <filesystem>
#include <string>
#include <string_view>

// The browser, PTZ and presentation source kinds: one factory class that differs by
// its catalog entry and whether an empty page address becomes the blank page.
namespace Orvex::Native::Browser
{

struct BrowserRuntimeConfig
{
    std::filesystem::path packageRoot;
    // False gives every browser source host its own cookie store.
    bool shareCookies = true;
};

// The payload root's "Browser" folder, cookies shared.
BrowserRuntimeConfig DefaultBrowserRuntimeConfig();

// The text without leading and trailing wide-character white space.
std::wstring TrimSetting(std::wstring_view text);

class BrowserProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    explicit BrowserProviderFactory(BrowserRuntimeConfig config);
    BrowserProviderFactory(BrowserRuntimeConfig config, Runtime::Providers::SourceProviderCatalogEntry entry,
                           bool allowBlankPage);

    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;

private:
    BrowserRuntimeConfig config_;
    Runtime::Providers::SourceProviderCatalogEntry entry_;
    bool allowBlankPage_ = false;
};

// Registers "Browser", "Ptz" and "Presentation" in that order; the first failure is
// returned at once and leaves the later kinds unregistered.
Runtime::Providers::SourceProviderResult RegisterBrowserProvider(Runtime::Providers::SourceProviderCatalog& catalog,
                                                                 BrowserRuntimeConfig config);

} // namespace Orvex::Native::Browser
