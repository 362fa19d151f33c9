#pragma once

// An interface record a job fills and its outcome holds until the job is released.

#include <memory>

namespace Orvex::Native::Runtime
{

// A zero-filled record with its size field set, freed by `dispose` (which frees what
// an operation put into it; null when it owns nothing) and then deallocated.
template <typename Record> std::shared_ptr<Record> NewOwnedJobRecord(void (*dispose)(Record*) = nullptr)
{
    auto* record = new Record{};
    record->size = sizeof(Record);
    return std::shared_ptr<Record>(record,
                                   [dispose](Record* owned)
                                   {
                                       if (dispose != nullptr)
                                       {
                                           dispose(owned);
                                       }
                                       delete owned;
                                   });
}

} // namespace Orvex::Native::Runtime
