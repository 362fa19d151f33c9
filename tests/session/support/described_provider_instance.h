#pragma once

// The part of a test provider's session that only describes it: it names the source it
// was made for and its provider key, takes no sinks, reports no health and shows and
// hides without effect. Test providers derive from it and add what they observe.

#include "runtime/media/providers/SourceProvider.h"

#include <string>

namespace ProviderTestDoubles
{

class DescribedInstance : public Orvex::Native::Runtime::Providers::ISourceProviderInstance
{
public:
    explicit DescribedInstance(const Orvex::Native::Core::SourceDefinitionRecord& source)
        : sourceId_(source.id.begin(), source.id.end()),
          providerKey_(source.provider_key.begin(), source.provider_key.end())
    {
    }

    Orvex::Native::Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override
    {
        Orvex::Native::Runtime::Providers::SourceProviderDescriptor descriptor;
        descriptor.sourceId = {24, 0, reinterpret_cast<const OrvexRuntimeChar16*>(sourceId_.data()), sourceId_.size()};
        descriptor.providerKey = {24, 0, reinterpret_cast<const OrvexRuntimeChar16*>(providerKey_.data()),
                                  providerKey_.size()};
        return descriptor;
    }
    void AttachVideoSink(Orvex::Native::Runtime::Av::IRuntimeVideoSink&) override {}
    void AttachAudioSink(Orvex::Native::Runtime::Av::IRuntimeAudioSink&) override {}
    void DetachSinks() noexcept override {}
    Orvex::Native::Runtime::Providers::SourceProviderHealthSnapshot Health() const override { return {}; }
    Orvex::Native::Runtime::Providers::SourceProviderResult Show() override { return {}; }
    Orvex::Native::Runtime::Providers::SourceProviderResult Hide() override { return {}; }

private:
    std::u16string sourceId_;
    std::u16string providerKey_;
};

} // namespace ProviderTestDoubles
