/*
 * Lets GoogleTest print an HttpResultCode as a name with its number, for example "InvalidUrl (2)".
 */
#pragma once

#include "foundation/network/HttpClient.h"

#include <ostream>

// Readable failure messages for the network tests.
namespace Orvex::Platform::Network
{

inline void PrintTo(HttpResultCode code, std::ostream* out)
{
    // Indexed by the numeric code, so the order must follow the enumerators; values from 10 up
    // print as "?".
    static constexpr const char* kNames[] = {"Success",          "InvalidRequest", "InvalidUrl",     "SchemeNotAllowed",
                                             "ConnectionFailed", "TransferFailed", "ResponseFailed", "ResponseTooLarge",
                                             "Cancelled",        "CallbackFailed"};
    const auto value = static_cast<unsigned>(code);
    *out << (value < std::size(kNames) ? kNames[value] : "?") << " (" << value << ")";
}

} // namespace Orvex::Platform::Network
