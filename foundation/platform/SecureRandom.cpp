#include "foundation/platform/SecureRandom.h"

#include <cerrno>
#include <string.h>
#include <sys/random.h>

namespace Orvex::Platform::Foundation
{
namespace
{

OperationResult FillFromKernel(unsigned char* data, std::size_t size) noexcept
{
    std::size_t filled = 0;
    while (filled < size)
    {
        // getrandom hands out at most 32 MiB per call and may return fewer bytes when a
        // signal arrives; keep asking until the span is full.
        const ssize_t got = ::getrandom(data + filled, size - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            const int error = errno;
            return FailedResult(error != 0 ? static_cast<std::uint32_t>(error) : static_cast<std::uint32_t>(EIO));
        }
        if (got == 0)
        {
            return FailedResult(static_cast<std::uint32_t>(EIO));
        }
        filled += static_cast<std::size_t>(got);
    }
    return SucceededResult();
}

} // namespace

OperationResult FillSecureRandom(std::span<std::uint8_t> bytes) noexcept
{
    if (bytes.empty())
    {
        return SucceededResult();
    }
    return FillFromKernel(bytes.data(), bytes.size());
}

OperationResult FillSecureRandom(std::span<std::byte> bytes) noexcept
{
    if (bytes.empty())
    {
        return SucceededResult();
    }
    return FillFromKernel(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
}

} // namespace Orvex::Platform::Foundation
