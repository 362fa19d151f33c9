/*
 * Answers whether work should stop by loading up to two atomic flags, changing neither, so a later
 * call may answer differently.
 */
#include "tools/src/ToolCancellationToken.h"

namespace Orvex::Native::Tools
{

ToolCancellationToken ToolCancellationToken::FromExternalFlag(const std::atomic<bool>& flag) noexcept
{
    ToolCancellationToken token;
    token.external_ = &flag;
    return token;
}

bool ToolCancellationToken::IsCancellationRequested() const noexcept
{
    if (owned_ && owned_->load())
    {
        return true;
    }
    return external_ != nullptr && external_->load();
}

} // namespace Orvex::Native::Tools
