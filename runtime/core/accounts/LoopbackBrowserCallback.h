#pragma once

#include "foundation/network/Sockets.h"
#include "runtime/core/accounts/DesktopOAuthRequests.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The one-shot HTTP listener on 127.0.0.1 that receives the authorization code of a
// broadcast sign-in. The platform sends the browser to the public callback page, which
// forwards it here with the sign-in's state; the listener checks the request, takes
// the code and redirects the browser back to the public page with the outcome.
namespace Orvex::Native::Core::Security
{

inline constexpr std::wstring_view kLoopbackAddress = L"127.0.0.1";
inline constexpr std::wstring_view kLoopbackPath = L"/orvex/oauth/callback";

// Absent means never cancelled; a check that throws counts as cancelled.
using DesktopOAuthCancelCheck = std::function<bool()>;

struct BrowserCallback
{
    // At most 4096 characters.
    std::wstring code;
    // What the platform sent instead of a code; at most 256 characters.
    std::wstring error;
};

bool IsCanceled(const DesktopOAuthCancelCheck& isCanceled) noexcept;

// Opens the listener on a random port from 49152 to 65535 (64 tries).
bool ReserveBrowserCallbackListener(::Orvex::Platform::Network::SocketHandle& listener, std::uint16_t& port,
                                    std::wstring& error);

// "m1." + the five port digits + "." + 43 random base64url characters.
bool CreateBrowserCallbackState(std::uint16_t port, std::wstring& state, std::wstring& error);

// Waits up to 900 s for the browser. True with the code in `callback`; false with
// `error` set (cancelled, declined, 64 rejected requests, a failed wait, time-out).
bool WaitForBrowserCallback(::Orvex::Platform::Network::SocketHandle listener, DesktopOAuthFlow flow,
                            std::wstring_view expectedState, std::uint16_t port, BrowserCallback& callback,
                            std::wstring& error, const DesktopOAuthCancelCheck& isCanceled);

// Writes the 302 redirect to the flow's callback page with "orvex_result".
void SendBrowserResult(::Orvex::Platform::Network::SocketHandle client, DesktopOAuthFlow flow, std::wstring_view state,
                       bool succeeded);

// Finds the first member `name` of the query and decodes it ("+" is a space, "%XX" a
// byte, UTF-8 result). True with an empty value when the member is absent; false with
// an empty value when it is malformed.
bool ReadQueryValue(std::wstring_view query, std::wstring_view name, std::wstring& value);

} // namespace Orvex::Native::Core::Security
