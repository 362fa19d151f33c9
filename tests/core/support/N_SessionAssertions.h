#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/scenes/SceneTabs.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace Orvex::Native::Core::Testing
{

// What a failure shows the user: its key when it carries one, else its kept message.
inline std::wstring UserText(const CoreResult& result)
{
    return result.messageKey.empty() ? result.message : result.messageKey;
}

// The key of the generic sentence that technical messages of a code are replaced by.
inline std::wstring Generic(CoreErrorCode code)
{
    return std::wstring(GenericFailureMessageKey(code));
}

// The result failed with the code and reaches the user as `text` (a key or a message).
inline testing::AssertionResult FailsWith(const CoreResult& result, CoreErrorCode code, std::wstring_view text)
{
    if (result.code == code && UserText(result) == text)
    {
        return testing::AssertionSuccess();
    }
    std::string shown;
    for (const wchar_t c : UserText(result) + L" / " + result.message + L" / " + result.detail)
    {
        shown.push_back(c < 128 ? static_cast<char>(c) : '?');
    }
    return testing::AssertionFailure() << "code " << static_cast<unsigned>(result.code) << " text \"" << shown
                                       << "\"";
}

// Success, or the failure's code and text for the test log.
inline testing::AssertionResult Succeeds(const CoreResult& result)
{
    if (result.Succeeded())
    {
        return testing::AssertionSuccess();
    }
    return FailsWith(result, CoreErrorCode::Ok, L"");
}

// The snapshot as the session hands out copies of its state: with its scene tabs
// reconciled.
inline DomainSnapshot HandedOut(DomainSnapshot snapshot)
{
    ReconcileSceneTabs(snapshot);
    return snapshot;
}

// A random source that never delivers, so that every new id comes out empty.
class FailingRandomSource final : public DomainIdRandomSource
{
public:
    bool Fill(std::span<std::uint8_t>) noexcept override { return false; }
};

// A random source that serves the first `served` ids from the secure source and then
// none, so that a multi-step edit can be failed at each of its new ids in turn.
class RandomThatRunsOut final : public DomainIdRandomSource
{
public:
    explicit RandomThatRunsOut(int served) : remaining_(served) {}
    bool Fill(std::span<std::uint8_t> bytes) noexcept override
    {
        if (remaining_ <= 0)
        {
            return false;
        }
        --remaining_;
        return SecureDomainIdRandomSource().Fill(bytes);
    }

private:
    int remaining_;
};

} // namespace Orvex::Native::Core::Testing
