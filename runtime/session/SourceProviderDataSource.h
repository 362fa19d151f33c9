#pragma once

#include "runtime/media/providers/SourceProviderDataServices.h"

namespace Orvex::Native::Integrations
{
class IntegrationsSession;
}

namespace Orvex::Native::Runtime
{

// What a data-bound source reads of the integrations session: one data source's table
// of its own collection, or a widget's application data. Made per provider session; it
// must not outlive the integrations session it points to.
class SourceProviderDataSource final : public Providers::ISourceProviderDataSource
{
public:
    explicit SourceProviderDataSource(const Integrations::IntegrationsSession* integrations) noexcept
        : integrations_(integrations)
    {
    }

    bool TryGetDataSource(std::wstring_view scope, const std::wstring& dataSourceId, std::uint64_t knownRevision,
                          Providers::SourceProviderDataSourceSnapshot& out, bool& changed) const override;
    bool TryGetWidgetData(std::uint32_t dataset, std::wstring_view scope, std::uint64_t knownRevision,
                          Providers::SourceProviderDataSourceSnapshot& out, bool& changed) const override;

private:
    const Integrations::IntegrationsSession* integrations_ = nullptr;
};

} // namespace Orvex::Native::Runtime
