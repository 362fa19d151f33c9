#pragma once

#include "runtime/media/providers/SourceProviderCatalog.h"

#include <memory>

namespace Orvex::Native::Media::Sources::Rist
{

// The RIST input kind: describes and checks its settings; every source it creates is a
// network input instance over RIST.
class RistInputSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;
};

Runtime::Providers::SourceProviderResult
RegisterRistInputSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog);

} // namespace Orvex::Native::Media::Sources::Rist
