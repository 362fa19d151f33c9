// Trigger commands as the external command executor receives them, the on-demand start
// of one rule, and the calling thread's trigger chain carried across deferred work.

#include "orvex/runtime/triggers.h"

#include "foundation/core/Export.h"
#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/TriggerCommandBridge.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/triggers/TriggerContext.h"

#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

// Turns a trigger command request into the C record an external executor reads, and turns what the
// executor wrote back into a response. The bridge fills the payload with texts held by a keeper,
// prefills a failure result, makes the call and then reads the result. The exports start a rule,
// write out the thread's trigger chain, run a callback under a chain read from JSON, or fetch
// editor options, and they check their arguments before they act. Texts given to the executor live
// only until its callback returns.
constexpr std::size_t kContextByteLimit = 65536;
constexpr std::size_t kContextElementLimit = 64;
constexpr std::size_t kContextIdByteLimit = 1024;
// The bridge copies all of sizeof(kNoResult), terminating zero included, into the message field. A
// longer text must still fit that field's 512 units.
constexpr char16_t kNoResult[] = u"Automation CommandRegistry did not return a command result.";

// Keeps the UTF-16 copies the records point at until the call returns.
class TextKeeper
{
public:
    const OrvexRuntimeChar16* Keep(const std::wstring& text)
    {
        std::u16string& kept = texts_.emplace_back();
        if (!Core::Text::TryWideToUtf16(text, kept))
        {
            throw std::invalid_argument("Trigger command text is not Unicode.");
        }
        return reinterpret_cast<const OrvexRuntimeChar16*>(kept.c_str());
    }
    // Absent and empty text both become a null pointer. A caller that must keep the two apart
    // passes the plain string instead, as BuildPayload does for the layout id.
    const OrvexRuntimeChar16* Keep(const std::optional<std::wstring>& text)
    {
        return text && !text->empty() ? Keep(*text) : nullptr;
    }

private:
    // A deque leaves its elements in place when it grows at the end. In a vector, growth would
    // move the strings, and pointers to short ones, stored inside the string object, would dangle.
    std::deque<std::u16string> texts_;
};

// Copies the bytes of the value to a byte offset from the start of the payload. The offset is not
// checked, so offset plus sizeof(value) must stay inside the record. The type of Value decides how
// many bytes are written, which is why numbers name their type at the call.
template <typename Value> void Put(OrvexRuntimeExternalCommandPayload& payload, std::size_t offset, Value value)
{
    std::memcpy(reinterpret_cast<std::uint8_t*>(&payload) + offset, &value, sizeof(value));
}

// Starts from an all-zero record, sets the common header, then writes the fields of one kind at
// fixed offsets, so fields a kind does not use stay zero. Neighbouring texts at 24, 32 and 40
// leave eight bytes for each pointer, so the layout expects a 64-bit build.
OrvexRuntimeExternalCommandPayload BuildPayload(const TriggerCommandRequest& request, TextKeeper& texts)
{
    OrvexRuntimeExternalCommandPayload payload{};
    payload.size = sizeof(payload);
    payload.kind = static_cast<std::uint32_t>(request.kind);
    payload.validateOnly = request.validateOnly ? 1u : 0u;
    switch (request.kind)
    {
    case TriggerPayloadKind::None:
        break;
    case TriggerPayloadKind::Scene:
        Put<std::uint32_t>(payload, 16, 24);
        Put(payload, 24, texts.Keep(request.sceneId));
        break;
    case TriggerPayloadKind::SourceState:
        Put<std::uint32_t>(payload, 16, 40);
        Put(payload, 24, texts.Keep(request.sceneId));
        // Dereferencing picks the plain-string overload of Keep, so a layout id that is present
        // but empty arrives as empty text, and only an absent one arrives as null.
        Put(payload, 32, request.layoutId ? texts.Keep(*request.layoutId) : nullptr);
        Put(payload, 40, texts.Keep(request.sceneItemId));
        Put<std::uint32_t>(payload, 48, request.state);
        break;
    case TriggerPayloadKind::TransitionCheck:
        Put<std::uint32_t>(payload, 16, 40);
        Put<std::uint32_t>(payload, 20, request.transitionKind);
        Put<std::uint32_t>(payload, 24, request.durationMs);
        Put<double>(payload, 32, request.position);
        Put(payload, 40, texts.Keep(request.transitionId));
        Put<std::uint32_t>(payload, 48, request.flags);
        break;
    case TriggerPayloadKind::AutoSwitcher:
        Put<std::uint32_t>(payload, 16, 32);
        Put(payload, 24, texts.Keep(request.autoSwitcherId));
        break;
    case TriggerPayloadKind::Audio:
        Put<std::uint32_t>(payload, 16, 128);
        Put<std::uint32_t>(payload, 20, 2);
        Put(payload, 24, texts.Keep(request.sourceId));
        // The one mute setting goes into both 56 and 60 as 0 or 1, so the two fields agree.
        Put<std::uint32_t>(payload, 56, request.mute ? 1 : 0);
        Put<std::uint32_t>(payload, 60, request.mute ? 1 : 0);
        Put<std::uint32_t>(payload, 64, 1);
        break;
    case TriggerPayloadKind::Command:
        // This kind stores a text pointer at 16, where the other kinds with data store a 32-bit
        // number. A reader must look at kind before it reads that offset.
        Put(payload, 16, texts.Keep(request.parametersJson));
        break;
    case TriggerPayloadKind::Transition:
        Put<std::uint32_t>(payload, 16, 64);
        // The position is 1.0 for a cut (kind 1) and 0.0 otherwise.
        Put<std::uint32_t>(payload, 20, request.transitionKind);
        Put<std::uint32_t>(payload, 24, request.durationMs);
        Put<double>(payload, 32, request.transitionKind == 1 ? 1.0 : 0.0);
        // Offsets 16 to 40 hold the same fields as in TransitionCheck, but 48, which holds the
        // flags there, stays zero here.
        Put(payload, 40, texts.Keep(request.transitionId));
        Put(payload, 56, texts.Keep(request.collectionId));
        Put(payload, 64, texts.Keep(request.actionId));
        Put(payload, 72, texts.Keep(request.transitionSoundId));
        break;
    }
    return payload;
}

// Reads up to the first zero or to the end of the array, so a field with all 512 units in use
// needs no terminator. Text that cannot be converted gives an empty string instead of an error, so
// the result's code still reaches the caller.
std::wstring ResultText(const OrvexRuntimeChar16 (&field)[512])
{
    std::size_t length = 0;
    while (length < 512 && field[length] != 0)
    {
        ++length;
    }
    std::wstring text;
    if (!Core::Text::TryUtf16ToWide(std::u16string_view(reinterpret_cast<const char16_t*>(field), length), text))
    {
        return {};
    }
    return text;
}

OrvexRuntimeStatus ExecuteTrigger(OrvexRuntimeHandle runtime, const OrvexRuntimeTriggerExecuteArgs* args)
{
    // The size must match exactly, and it is tested before any other field is read.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeTriggerExecuteArgs))
    {
        return ToStatus(MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.797a190d6a0dfaf0")));
    }
    std::wstring id;
    std::wstring name;
    // A null id or name is no error: it stays empty text and goes to the session that way.
    if ((args->ruleId != nullptr && !Core::Text::TryUtf16ToWide(reinterpret_cast<const char16_t*>(args->ruleId), id)) ||
        (args->ruleName != nullptr &&
         !Core::Text::TryUtf16ToWide(reinterpret_cast<const char16_t*>(args->ruleName), name)))
    {
        return ToStatus(MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.797a190d6a0dfaf0")));
    }
    return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->ExecuteTrigger(id, name)); });
}

// The output is set to an empty string before the chain text is built, so an exception in between
// leaves the caller a valid empty value.
OrvexRuntimeStatus CaptureContext(OrvexRuntimeOwnedString* out)
{
    if (out == nullptr)
    {
        return ToStatus(MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.16712199ff25bba7")));
    }
    *out = EmptyOwnedString();
    *out = MakeOwnedString(Triggers::TriggerChainText(Triggers::CaptureTriggerChain()));
    return OkStatus();
}

// Rebuilds a chain from a JSON array of strings and runs the callback on this thread while that
// chain is set. The whole array is checked first, so a bad element means the callback is not
// called at all. An empty array is accepted and gives an empty chain.
OrvexRuntimeStatus InvokeContext(const OrvexRuntimeChar16* context, void (*callback)(void*), void* user)
{
    if (callback == nullptr)
    {
        return ToStatus(MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.9d5fa112e3572ddb")));
    }
    const auto invalid = []
    { return ToStatus(MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.ea13ecdb7fb4fdd8"))); };
    std::wstring wide;
    if (context != nullptr && !Core::Text::TryUtf16ToWide(reinterpret_cast<const char16_t*>(context), wide))
    {
        return invalid();
    }
    std::string utf8;
    static_cast<void>(Core::Text::TryWideToUtf8(wide, utf8));
    // The limit counts UTF-8 bytes, not UTF-16 units: 40000 characters of two bytes each make
    // 80000 bytes and are refused.
    if (utf8.size() > kContextByteLimit)
    {
        return invalid();
    }
    Core::Security::JsonValue parsed;
    std::wstring error;
    if (!Core::Security::ParseJson(utf8, parsed, error, kContextByteLimit) || parsed.ArrayValue() == nullptr ||
        parsed.ArrayValue()->size() > kContextElementLimit)
    {
        return invalid();
    }
    Triggers::TriggerChain chain;
    for (const Core::Security::JsonValue& element : *parsed.ArrayValue())
    {
        const std::string* text = element.String();
        if (text == nullptr || text->size() > kContextIdByteLimit)
        {
            return ToStatus(MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.RuntimeAbi.754df7a075a2")));
        }
        std::wstring id;
        if (!Core::Text::TryUtf8ToWide(*text, id))
        {
            throw std::runtime_error("UTF-8 text conversion failed.");
        }
        chain.push_back(std::move(id));
    }
    {
        // The inner block ends the scope before the status is made, and its destructor also runs
        // if the callback throws. The scope has to be a named object, since a temporary would be
        // gone before the callback starts.
        Triggers::TriggerChainScope scope(std::move(chain));
        callback(user);
    }
    return OkStatus();
}

OrvexRuntimeStatus EditorOptions(OrvexRuntimeHandle runtime, const OrvexRuntimeTriggerEditorArgs* args,
                                 OrvexRuntimeOwnedString* out)
{
    if (args == nullptr || out == nullptr || args->size != sizeof(OrvexRuntimeTriggerEditorArgs) ||
        args->collectionId == nullptr || args->scopeId == nullptr || args->scopeKind >= 3)
    {
        return ToStatus(MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.95d0338ca7fb227c")));
    }
    *out = EmptyOwnedString();
    return WithResolvedRuntime(
        runtime,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            // Runs before the loop, which reads as many entries as the count says. A null list is
            // accepted only with a count of zero.
            if (args->nameCount > 4096 || (args->nameCount != 0 && args->names == nullptr))
            {
                return ToStatus(MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.7ae86e6eec837e32")));
            }
            const auto wide = [](const OrvexRuntimeChar16* text)
            {
                std::wstring converted;
                // A null text becomes an empty string, while malformed UTF-16 throws and ends the
                // call.
                if (text != nullptr && !Core::Text::TryUtf16ToWide(reinterpret_cast<const char16_t*>(text), converted))
                {
                    throw std::invalid_argument("Trigger editor text is not Unicode.");
                }
                return converted;
            };
            std::vector<std::wstring> names;
            names.reserve(args->nameCount);
            for (std::uint32_t index = 0; index < args->nameCount; ++index)
            {
                names.push_back(wide(args->names[index]));
                if (names.back().size() > 256)
                {
                    return ToStatus(MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.0a4ffc717e22623c")));
                }
            }
            std::wstring json;
            const RuntimeResult result = session->GetTriggerEditorOptions(wide(args->collectionId), args->scopeKind,
                                                                          wide(args->scopeId), names, json);
            // On failure the output keeps the empty string set above.
            if (result.Succeeded())
            {
                *out = MakeOwnedString(json);
            }
            return ToStatus(result);
        });
}

} // namespace

// A null callback gives a default bridge. Otherwise the bridge holds copies of both pointers, so
// whatever context points to must outlive it.
TriggerCommandBridge MakeExternalCommandBridge(OrvexRuntimeExternalCommandExecutorCallback callback, void* context)
{
    if (callback == nullptr)
    {
        return {};
    }
    return [callback, context](const TriggerCommandRequest& request)
    {
        // Declared in the same scope as the records so that their text pointers stay valid during
        // the callback. An executor that needs a text later must copy it.
        TextKeeper texts;
        OrvexRuntimeExternalCommandExecuteArgs args{};
        args.size = sizeof(args);
        args.commandId = texts.Keep(request.commandId);
        args.origin = 2;
        args.payload = BuildPayload(request, texts);
        auto result = std::make_unique<OrvexRuntimeExternalCommandExecuteResult>();
        *result = {};
        result->size = sizeof(OrvexRuntimeExternalCommandExecuteResult);
        // Together with the message below this is the answer if the callback returns without
        // writing anything: code 8 and the kNoResult text.
        result->code = 8;
        std::memcpy(result->message, kNoResult, sizeof(kNoResult));
        callback(context, &args, result.get());
        TriggerCommandResponse response;
        // The size was set before the call, so a different value means the callback overwrote it
        // with another layout. The remaining fields are then not read.
        if (result->size != sizeof(OrvexRuntimeExternalCommandExecuteResult))
        {
            response.answered = false;
            return response;
        }
        response.code = result->code;
        response.detailNumber = result->detailNumber;
        response.message = ResultText(result->message);
        response.detail = ResultText(result->detail);
        return response;
    };
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_trigger_execute(OrvexRuntimeHandle runtime,
                                                                         const OrvexRuntimeTriggerExecuteArgs* args)
{
    return GuardStatusExport([&] { return ExecuteTrigger(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_trigger_context_capture(OrvexRuntimeOwnedString* out)
{
    return GuardStatusExport([&] { return CaptureContext(out); });
}

// Exceptions from the callback or from converting a chain id pass through GuardStatusExport.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_trigger_context_invoke(const OrvexRuntimeChar16* context,
                                                                                void (*callback)(void*), void* user)
{
    return GuardStatusExport([&] { return InvokeContext(context, callback, user); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_trigger_editor_options_get(
    OrvexRuntimeHandle runtime, const OrvexRuntimeTriggerEditorArgs* args, OrvexRuntimeOwnedString* out)
{
    return GuardStatusExport([&] { return EditorOptions(runtime, args, out); });
}
