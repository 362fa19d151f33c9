#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The media transport (OMT) input before it runs: its settings, their checks, the
// quality and colour options mapped onto receiver values, and the factory the source
// provider catalog uses. Option texts are kept as written and compared normalized.
namespace Orvex::Native::Media::Sources::Omt
{

inline constexpr std::wstring_view kOmtInputSourceProviderKey = L"OmtInput";

struct OmtInputSourceSettings
{
    // Stored and compared, never used to connect.
    std::wstring sourceName;
    std::wstring sourceAddress;
    std::wstring quality = L"Default";
    std::wstring colorSpace = L"Default";
    bool previewMode = false;

    bool operator==(const OmtInputSourceSettings& other) const = default;
};

class OmtInputSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;
};

Runtime::Providers::SourceProviderResult
RegisterOmtInputSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog);

OmtInputSourceSettings ParseOmtInputSettings(const Runtime::Providers::SourceProviderSettings& settings);
MediaResult ValidateOmtInputSourceSettings(const OmtInputSourceSettings& settings);
// 1 low, 50 medium, 100 high, else 0 (the sender decides).
std::uint32_t OmtQualityValue(const std::wstring& quality);
// 5 (16-bit 4:2:2) for the P010 colour options, else 1 (8-bit UYVY or BGRA).
std::uint32_t OmtPreferredVideoFormatValue(const std::wstring& colorSpace);
MediaProviderDescriptor BuildOmtInputSourceDescriptor();

// Lower case without white space, "-", "." and "_".
std::wstring NormalizeOmtOption(std::wstring_view text);
bool OmtOptionEquals(const std::wstring& value, const wchar_t* literal);

} // namespace Orvex::Native::Media::Sources::Omt
