#pragma once

// What every record the runtime fills for its host and takes back through a
// dispose export shares: the text store its views point into, the check a get
// export makes before filling a record, and the two dispose forms.

#include "runtime/abi/RuntimeStatus.h"

#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>

namespace Orvex::Native::Runtime
{

// The texts a snapshot's views point into. Stored strings never move, so a view
// taken once stays valid until the owner is destroyed.
class RuntimeAbiTextOwner
{
public:
    // A view of a copy of the text; the empty view (null data) for empty text.
    // Throws std::invalid_argument for text that is not valid Unicode.
    OrvexRuntimeTextView View(std::wstring_view text)
    {
        OrvexRuntimeTextView view{};
        view.size = TextViewSize;
        if (text.empty())
        {
            return view;
        }
        const std::u16string& stored = texts_.emplace_back(Abi::ToAbiText(text));
        view.data = stored.c_str();
        view.length = stored.size();
        return view;
    }

    // A stored copy of the text, followed by one zero code unit; an empty text is
    // stored too. The reference stays valid until Clear or the owner's end.
    const std::u16string& Store(std::wstring_view text) { return texts_.emplace_back(Abi::ToAbiText(text)); }

    // Destroys every text stored so far.
    void Clear() noexcept { texts_.clear(); }
    std::size_t TextCount() const noexcept { return texts_.size(); }

private:
    std::deque<std::u16string> texts_;
};

// True when a record handed to a get export may be filled: its size field holds
// the record's size and it owns nothing yet. A record still filled from an earlier
// call is refused, since filling it again would lose what it owns.
template <typename Record> bool IsEmptyRecordOfSize(const Record* record) noexcept
{
    return record != nullptr && record->size == sizeof(Record) && record->owner == nullptr;
}

// The dispose of a record with an owner: frees the owner and everything its views
// point into, clears the whole record and writes back sizeAfter. The size field is
// never read: the pointer is trusted to designate a record of this type.
template <typename Owner, typename Record>
void DisposeOwnedRecord(Record* record, std::uint32_t sizeAfter = sizeof(Record)) noexcept
{
    static_assert(std::is_trivially_copyable_v<Record>, "interface records are plain");
    if (record == nullptr)
    {
        return;
    }
    delete static_cast<Owner*>(record->owner);
    std::memset(static_cast<void*>(record), 0, sizeof(Record));
    record->size = sizeAfter;
}

inline void DisposeOwnedMember(OrvexRuntimeOwnedString& value) noexcept
{
    DisposeOwnedString(value);
}

inline void DisposeOwnedMember(OrvexRuntimeOwnedBuffer& value) noexcept
{
    DisposeOwnedBuffer(value);
}

// The dispose of a record that holds owned strings and buffers in place of an
// owner: each member freed in the order given, then the record cleared and
// sizeAfter written back.
template <typename Record, typename... Members>
void DisposeRecordWithOwnedMembers(Record* record, std::uint32_t sizeAfter, Members Record::*... members) noexcept
{
    static_assert(std::is_trivially_copyable_v<Record>, "interface records are plain");
    if (record == nullptr)
    {
        return;
    }
    (DisposeOwnedMember(record->*members), ...);
    std::memset(static_cast<void*>(record), 0, sizeof(Record));
    record->size = sizeAfter;
}

} // namespace Orvex::Native::Runtime
