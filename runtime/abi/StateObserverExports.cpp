// The host's committed-state observer: its registration record checked, and the batches
// of the session's facts laid out as the host's change records.

#include "orvex/runtime/triggers.h"

#include "foundation/core/Export.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/UiLocalization.h"

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

// Throws when the wide text has no valid UTF-16 form. DeliverToHost converts all its texts before
// it calls the host, so such a text stops the whole batch and the host sees no part of it.
std::u16string Utf16(const std::wstring& text)
{
    std::u16string out;
    if (!Core::Text::TryWideToUtf16(text, out))
    {
        throw std::invalid_argument("State fact text is not Unicode.");
    }
    return out;
}

// Calls the host with one batch; the texts live until it returns.
bool DeliverToHost(OrvexRuntimeStateObserverCallback callback, void* user, std::span<const StateFact> batch,
                   const std::wstring& context)
{
    // Filled completely before any pointer is taken from it. Growing the vector later would move
    // the strings, and a short string keeps its characters inside itself, so its c_str() would
    // dangle.
    std::vector<std::u16string> texts;
    texts.reserve(batch.size() * 3);
    for (const StateFact& fact : batch)
    {
        texts.push_back(Utf16(fact.key));
        texts.push_back(Utf16(fact.value));
        texts.push_back(Utf16(fact.scope));
    }
    std::vector<OrvexRuntimeStateChange> records(batch.size());
    for (std::size_t index = 0; index < batch.size(); ++index)
    {
        OrvexRuntimeStateChange& record = records[index];
        record.size = sizeof(OrvexRuntimeStateChange);
        record.kind = batch[index].kind;
        // Each fact owns three neighbouring texts in the order key, value, scope, matching the
        // push order above: the fact at index 2 uses texts 6, 7 and 8.
        record.key = reinterpret_cast<const OrvexRuntimeChar16*>(texts[index * 3].c_str());
        record.value = reinterpret_cast<const OrvexRuntimeChar16*>(texts[index * 3 + 1].c_str());
        record.scope = reinterpret_cast<const OrvexRuntimeChar16*>(texts[index * 3 + 2].c_str());
        record.initial = batch[index].initial ? 1u : 0u;
    }
    const std::u16string contextText = Utf16(context);
    // The records and the texts they point to are locals, so a host that wants to keep them must
    // copy them during the call. Any nonzero answer counts as true.
    return callback(user, records.data(), records.size(),
                    reinterpret_cast<const OrvexRuntimeChar16*>(contextText.c_str())) != 0;
}

// The user pointer is required, but the callback may be null. In that case deliver stays empty and
// the registration still goes to the session with its user value.
OrvexRuntimeStatus RegisterStateObserver(OrvexRuntimeHandle runtime,
                                         const OrvexRuntimeStateObserverRegistration* registration)
{
    if (registration == nullptr || registration->size != sizeof(OrvexRuntimeStateObserverRegistration) ||
        registration->user == nullptr)
    {
        return ToStatus(MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.d30201549f15e2e7")));
    }
    StateObserverRegistration adapted;
    adapted.user = registration->user;
    if (registration->callback != nullptr)
    {
        // Callback and user are captured by value, so the host's registration record need not
        // outlive this call.
        adapted.deliver = [callback = registration->callback,
                           user = registration->user](std::span<const StateFact> batch, const std::wstring& context)
        { return DeliverToHost(callback, user, batch, context); };
    }
    return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->RegisterStateObserver(std::move(adapted))); });
}

} // namespace
} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_register_state_observer(
    OrvexRuntimeHandle runtime, const OrvexRuntimeStateObserverRegistration* registration)
{
    return GuardStatusExport([&] { return RegisterStateObserver(runtime, registration); });
}
