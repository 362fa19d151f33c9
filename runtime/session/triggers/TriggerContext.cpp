/*
 * Keeps one chain of rule ids per thread, which a TriggerChainScope swaps in and later restores,
 * and writes a chain as JSON text.
 */
#include "runtime/session/triggers/TriggerContext.h"

#include "foundation/json/JsonWriter.h"
#include "foundation/text/TextEncoding.h"

#include <stdexcept>
#include <utility>

namespace Orvex::Native::Runtime::Triggers
{
namespace
{

thread_local TriggerChain currentChain;

} // namespace

TriggerChain CaptureTriggerChain()
{
    return currentChain;
}

// The exchange saves the old chain and installs the new one in a single step.
TriggerChainScope::TriggerChainScope(TriggerChain chain) : previous_(std::exchange(currentChain, std::move(chain))) {}

TriggerChainScope::~TriggerChainScope()
{
    // Restoring is correct only if nested scopes end in reverse order on the thread that created
    // them.
    currentChain = std::move(previous_);
}

std::wstring TriggerChainText(const TriggerChain& chain)
{
    std::string utf8;
    Core::Security::JsonWriter writer(utf8);
    writer.BeginArray();
    std::string id;
    for (const std::wstring& element : chain)
    {
        // A failed conversion leaves `id` empty, which is what such an id is written as.
        static_cast<void>(Core::Text::TryWideToUtf8(element, id));
        writer.String(id);
    }
    writer.EndArray();
    std::wstring text;
    // Failure here throws, unlike a bad id, which is tolerated above.
    if (!Core::Text::TryUtf8ToWide(utf8, text))
    {
        throw std::runtime_error("UTF-8 text conversion failed.");
    }
    return text;
}

} // namespace Orvex::Native::Runtime::Triggers
