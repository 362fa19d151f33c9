// Sources of the active collection that no scene or assignment uses: counted, asked
// about, and deleted one at a time, all at once or all of one type.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"

namespace Orvex::Native::Runtime
{

namespace
{

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

// Usage signal of a deleted unused source: product event, value 2.
constexpr std::uint32_t ProductEventSignal = 3;
constexpr std::uint32_t UnusedSourceDeletedEvent = 2;

} // namespace

RuntimeResult ApplicationSession::CountCoreUnusedExistingSources(std::uint64_t& count) const
{
    count = 0;
    const Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable()
                           : CoreResultToRuntimeStatus(core->CountUnusedSourceDefinitionsInActiveCollection(count));
}

RuntimeResult ApplicationSession::CountCoreUnusedExistingSourcesByType(std::uint32_t sourceType,
                                                                       std::uint64_t& count) const
{
    count = 0;
    const Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable()
                           : CoreResultToRuntimeStatus(
                                 core->CountUnusedSourceDefinitionsInActiveCollectionByType(sourceType, count));
}

RuntimeResult ApplicationSession::IsCoreExistingSourceUnused(const std::wstring& sourceId, bool& unused) const
{
    unused = false;
    const Core::CoreSession* core = coreSession.get();
    return core == nullptr
               ? CoreUnavailable()
               : CoreResultToRuntimeStatus(core->IsSourceDefinitionUnusedInActiveCollection(sourceId, unused));
}

RuntimeResult ApplicationSession::DeleteCoreUnusedExistingSource(const std::wstring& sourceId)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    const Core::CoreResult deleted = core->DeleteUnusedSourceDefinitionInActiveCollection(sourceId);
    if (deleted.Succeeded())
    {
        RecordUsageSignal(ProductEventSignal, UnusedSourceDeletedEvent, 0);
    }
    return CompleteCoreOperation(deleted);
}

RuntimeResult ApplicationSession::DeleteCoreUnusedExistingSources(std::uint64_t& count)
{
    count = 0;
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->DeleteUnusedSourceDefinitionsInActiveCollection(count));
}

RuntimeResult ApplicationSession::DeleteCoreUnusedExistingSourcesByType(std::uint32_t sourceType, std::uint64_t& count)
{
    count = 0;
    Core::CoreSession* core = coreSession.get();
    return core == nullptr
               ? CoreUnavailable()
               : CompleteCoreOperation(core->DeleteUnusedSourceDefinitionsInActiveCollectionByType(sourceType, count));
}

} // namespace Orvex::Native::Runtime
