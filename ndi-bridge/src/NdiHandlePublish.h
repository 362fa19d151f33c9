#pragma once

#include "ndi-bridge/src/OrvexNdiBridgeState.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Orvex::NdiBridge
{

// Hands a just-created runtime instance out as a handle. A shutdown may have run since
// the caller checked the runtime: then the runtime is gone, the instance is destroyed
// outside the lock and nothing is registered or written to `output`.
template <typename Context, typename Instance, typename Destroy>
std::int32_t PublishCreatedHandle(std::unordered_map<void*, std::shared_ptr<Context>>& registry,
                                  const std::shared_ptr<Context>& context, Instance instance, Destroy&& destroy,
                                  void** output)
{
    {
        std::unique_lock lock(g_stateMutex);
        if (!g_initialized)
        {
            lock.unlock();
            destroy(instance);
            SetLastErrorMessage(L"NDI bridge is not initialized.");
            return kNotInitialized;
        }
        registry.emplace(context.get(), context);
    }
    *output = context.get();
    ClearLastErrorMessage();
    return kSuccess;
}

} // namespace Orvex::NdiBridge
