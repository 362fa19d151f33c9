/*
 * Supplies a source provider whose calls are counted and whose failures a test switches on.
 * CountingFactory owns one ProviderCounts and one ProviderBehaviour through shared pointers and
 * gives both to the instances it creates, so a flag changed on the factory also affects instances
 * that already exist. The counters rise before a failure is decided, which means they record
 * attempts and not successes. Since the pointers are shared, the counters stay valid for an
 * instance that outlives its factory.
 */
#pragma once

// A test provider for the source synchronization tests: it counts every call, and can
// refuse settings with the reopen sentence, fail its creation or activation (with a
// diagnostic) or never let its session close.

#include "runtime/media/providers/SourceProvider.h"
#include "tests/session/support/described_provider_instance.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace SourceSyncProviders
{

using namespace Orvex::Native;
using namespace Orvex::Native::Runtime::Providers;

// Read at the moment of each call. The flags are plain bools, unlike failDestroys, so set them
// while no other thread is calling the provider.
struct ProviderBehaviour
{
    bool refuseUpdatesWithReopen = false;
    bool failUpdates = false;
    bool failCreation = false;
    bool failActivation = false;
    bool neverCloses = false;
    // Teardowns refused before the instance lets go.
    std::atomic<int> failDestroys = 0;
    std::wstring diagnostic = L"test provider failure detail";
};

// The counters are atomic, so a test may read them while provider calls run on other threads.
// Apart from instancesAlive they only go up.
struct ProviderCounts
{
    std::atomic<int> creates = 0;
    std::atomic<int> validations = 0;
    std::atomic<int> updates = 0;
    std::atomic<int> activations = 0;
    std::atomic<int> destroys = 0;
    std::atomic<int> instancesAlive = 0;
};

class CountingInstance final : public ProviderTestDoubles::DescribedInstance
{
public:
    CountingInstance(std::shared_ptr<ProviderCounts> counts, std::shared_ptr<ProviderBehaviour> behaviour,
                     const Core::SourceDefinitionRecord& source)
        : DescribedInstance(source), counts_(std::move(counts)), behaviour_(std::move(behaviour))
    {
        // Paired with the decrement in the destructor, so instancesAlive returns to 0 once the
        // instances are really gone, whatever Destroy answered.
        ++counts_->instancesAlive;
    }
    ~CountingInstance() override { --counts_->instancesAlive; }

    SourceProviderResult Activate() override
    {
        ++counts_->activations;
        if (behaviour_->failActivation)
        {
            SourceProviderResult failed = MakeProviderResult(8, L"Test source could not start.");
            failed.diagnostic = behaviour_->diagnostic;
            return failed;
        }
        return {};
    }
    SourceProviderResult Deactivate() override { return {}; }
    SourceProviderResult UpdateSettings(const SourceProviderSettings&,
                                        const SourceProviderRuntimeRenderContext&) override
    {
        ++counts_->updates;
        // Tested before failUpdates, so with both flags set the caller gets the reopen sentence
        // and not the plain refusal.
        if (behaviour_->refuseUpdatesWithReopen)
        {
            return MakeProviderResult(1, L"Source must be reopened before settings can change.");
        }
        if (behaviour_->failUpdates)
        {
            return MakeProviderResult(8, L"Test source refused the settings.");
        }
        return {};
    }
    SourceProviderResult Destroy() override
    {
        ++counts_->destroys;
        // fetch_sub returns the value before the subtraction. With failDestroys at 2, the first
        // call sees 2 and the second sees 1, so both are refused; the third sees 0 and succeeds.
        // The counter then goes on below zero, which still counts as success. While neverCloses is
        // set the counter is not touched.
        if (behaviour_->neverCloses || behaviour_->failDestroys.fetch_sub(1) > 0)
        {
            return MakeProviderResult(8, L"Test source does not stop.");
        }
        return {};
    }

private:
    std::shared_ptr<ProviderCounts> counts_;
    std::shared_ptr<ProviderBehaviour> behaviour_;
};

class CountingFactory final : public ISourceProviderFactory
{
public:
    CountingFactory(std::wstring key, std::uint32_t type, std::uint32_t capabilities)
    {
        entry_.providerKey = std::move(key);
        entry_.sourceTypeValue = type;
        entry_.capabilities = capabilities;
        entry_.videoDeliveryFlags = 2;
    }
    SourceProviderCatalogEntry DescribeProvider() const override { return entry_; }
    SourceProviderResult ValidateSettings(const SourceProviderCreateContext&) const override
    {
        // Allowed in a const method because the shared pointer is const here but the counters it
        // points to are not.
        ++counts->validations;
        return {};
    }
    std::unique_ptr<ISourceProviderInstance> CreateProvider(const SourceProviderCreateContext& context) override
    {
        ++counts->creates;
        {
            // The lock covers the copy alone and is released before beforeCreate runs, so the hook
            // can block, or take the mutex to read lastContext, without a deadlock.
            std::lock_guard lock(mutex);
            lastContext = context.renderContext;
        }
        if (beforeCreate)
        {
            beforeCreate();
        }
        if (behaviour->failCreation)
        {
            // Creation fails by exception, not by a result; creates and lastContext have already
            // been updated, but no instance exists and instancesAlive is unchanged.
            throw std::runtime_error("test provider refused to start");
        }
        return std::make_unique<CountingInstance>(counts, behaviour, context.source);
    }

    std::shared_ptr<ProviderCounts> counts = std::make_shared<ProviderCounts>();
    std::shared_ptr<ProviderBehaviour> behaviour = std::make_shared<ProviderBehaviour>();
    std::function<void()> beforeCreate;
    // Guards lastContext. Hold it when reading the context while another thread may be creating a
    // provider.
    std::mutex mutex;
    SourceProviderRuntimeRenderContext lastContext;

private:
    SourceProviderCatalogEntry entry_;
};

} // namespace SourceSyncProviders
