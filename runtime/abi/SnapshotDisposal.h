#pragma once

// What every record the runtime fills for its host and takes back through a
// dispose export shares: the text store its views point into, the check a get
// export makes before filling a record, and the two dispose forms.

#include "foundation/text/TextEncoding.h"
#include "runtime/abi/RuntimeStatus.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Orvex::Native::Runtime
{

// The texts a snapshot's views point into, kept in large blocks so that a view with
// thousands of texts costs a few allocations rather than one per text. Stored texts never
// move, so a view taken once stays valid until the owner is cleared or destroyed.
class RuntimeAbiTextOwner
{
public:
    RuntimeAbiTextOwner() = default;
    RuntimeAbiTextOwner(const RuntimeAbiTextOwner&) = delete;
    RuntimeAbiTextOwner& operator=(const RuntimeAbiTextOwner&) = delete;
    RuntimeAbiTextOwner(RuntimeAbiTextOwner&&) noexcept = default;
    RuntimeAbiTextOwner& operator=(RuntimeAbiTextOwner&&) noexcept = default;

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
        const std::u16string_view stored = Store(text);
        view.data = stored.data();
        view.length = stored.size();
        return view;
    }

    // A stored copy of the text as UTF-16, followed by one zero code unit; an empty
    // text is stored too. Throws std::invalid_argument("Invalid Unicode text.") for a
    // surrogate or a value above U+10FFFF.
    std::u16string_view Store(std::wstring_view text)
    {
        const std::size_t length = Core::Text::Utf16LengthOfWide(text);
        if (length == Core::Text::kNotUnicode)
        {
            throw std::invalid_argument("Invalid Unicode text.");
        }
        const std::size_t needed = length + 1;
        if (blocks_.empty() || blockCapacity_ - blockUsed_ < needed)
        {
            const std::size_t capacity = needed > BlockUnits ? needed : BlockUnits;
            blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(capacity));
            blockCapacity_ = capacity;
            blockUsed_ = 0;
        }
        char16_t* stored = blocks_.back().get() + blockUsed_;
        Core::Text::WriteWideAsUtf16(text, stored);
        stored[length] = u'\0';
        blockUsed_ += needed;
        ++textCount_;
        return std::u16string_view(stored, length);
    }

    // Destroys every text stored so far.
    void Clear() noexcept
    {
        blocks_.clear();
        blockCapacity_ = 0;
        blockUsed_ = 0;
        textCount_ = 0;
    }
    std::size_t TextCount() const noexcept { return textCount_; }

private:
    static constexpr std::size_t BlockUnits = 16384;

    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    std::size_t blockCapacity_ = 0;
    std::size_t blockUsed_ = 0;
    std::size_t textCount_ = 0;
};

// True when a record handed to a get export may be filled: its size field holds
// the record's size and it owns nothing yet. A record still filled from an earlier
// call is refused, since filling it again would lose what it owns.
template <typename Record> bool IsEmptyRecordOfSize(const Record* record) noexcept
{
    return record != nullptr && record->size == sizeof(Record) && record->owner == nullptr;
}

// The dispose of a record with an owner: frees the owner and everything its views
// point into, clears the whole record and writes back sizeAfter into its size field
// (`size`, or `struct_size` in the records that name it so). The size field is never
// read: the pointer is trusted to designate a record of this type.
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
    if constexpr (requires { record->struct_size; })
    {
        record->struct_size = sizeAfter;
    }
    else
    {
        record->size = sizeAfter;
    }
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
