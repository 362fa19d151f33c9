// The output block of the full operations snapshot. Per output session the encoder,
// network and queue figures and, for NDI senders, their connections, audio routes,
// stage timing and recent timing events come from the output coordinator; until the
// session owns one, the block is its closing count.

#include "runtime/session/OperationsFactRows.h"

namespace Orvex::Native::Runtime
{

void AppendOutputTimingFacts(OperationsFactList& facts, bool outputsFailed)
{
    if (outputsFailed)
    {
        AddOperationsFact(facts, L"NDI timing", L"Observation", L"Unavailable", Ops::OperationsSeverity::Attention);
    }
    const std::uint64_t ndiSenders = 0;
    AddCountFact(facts, L"NDI timing", L"Output count", ndiSenders);
}

} // namespace Orvex::Native::Runtime
