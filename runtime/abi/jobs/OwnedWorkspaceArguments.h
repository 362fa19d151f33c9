#pragma once

// A job's own copy of one host argument record and of every text it points to. The
// host's record is only valid during begin; the job runs later, so the capture copies
// the record byte for byte and re-points each text field it uses at storage owned
// here. Refusals throw std::invalid_argument; the capture turns them into its status.

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/types.h"
#include "orvex/runtime/workspace_jobs.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace Orvex::Native::Runtime
{

inline constexpr std::uint64_t kOwnedArgumentsBudget = 2097152;
inline constexpr std::uint64_t kOwnedArgumentsTextUnits = 524288;

template <typename Args> class OwnedWorkspaceArguments
{
    static_assert(std::is_trivially_copyable_v<Args>);

public:
    explicit OwnedWorkspaceArguments(const void* source)
    {
        std::memcpy(&args_, source, sizeof(Args));
        std::uint32_t size = 0;
        std::memcpy(&size, &args_, sizeof(size));
        if (size != sizeof(Args))
        {
            throw std::invalid_argument("Invalid command size");
        }
    }
    OwnedWorkspaceArguments(const OwnedWorkspaceArguments&) = delete;
    OwnedWorkspaceArguments& operator=(const OwnedWorkspaceArguments&) = delete;

    // A zero-terminated text; null stays null and costs nothing.
    void Copy(const OrvexRuntimeChar16*& text)
    {
        if (text == nullptr)
        {
            return;
        }
        std::uint64_t length = 0;
        while (text[length] != 0)
        {
            if (++length >= kOwnedArgumentsTextUnits)
            {
                throw std::invalid_argument("Workspace command text too large");
            }
        }
        text = Keep(text, length);
    }

    // The text of a view; its length is kept, zero units inside it are copied too.
    void Copy(OrvexRuntimeTextView& view)
    {
        if (view.length > kOwnedArgumentsTextUnits || (view.length != 0 && view.data == nullptr))
        {
            throw std::invalid_argument("Invalid workspace text");
        }
        if (view.data == nullptr)
        {
            return;
        }
        view.data = Keep(view.data, view.length);
    }

    // A list of `count` zero-terminated texts; null entries stay null. A count of 0
    // always leaves a null list.
    void Copy(const OrvexRuntimeChar16* const*& texts, std::uint64_t count)
    {
        constexpr std::uint64_t kMaximumTexts = 4096;
        if (count > kMaximumTexts || (count != 0 && texts == nullptr))
        {
            throw std::invalid_argument("Invalid Workspace command list");
        }
        Charge(8 * count);
        std::vector<const OrvexRuntimeChar16*>& list = textLists_.emplace_back();
        list.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t index = 0; index < count; ++index)
        {
            const OrvexRuntimeChar16* text = texts[index];
            Copy(text);
            list.push_back(text);
        }
        texts = list.empty() ? nullptr : list.data();
    }

    // An array of dynamic media template field values with their two texts each.
    void Copy(const OrvexRuntimeDynamicMediaTemplateFieldValueArg*& values, std::uint64_t count)
    {
        constexpr std::uint64_t kMaximumValues = 4096;
        if (count == 0)
        {
            values = nullptr;
            return;
        }
        if (count > kMaximumValues || values == nullptr)
        {
            throw std::invalid_argument("Invalid field list");
        }
        Charge(count * sizeof(OrvexRuntimeDynamicMediaTemplateFieldValueArg));
        fieldValues_.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t index = 0; index < count; ++index)
        {
            OrvexRuntimeDynamicMediaTemplateFieldValueArg value{};
            std::memcpy(&value, &values[index], sizeof(value));
            if (value.size != sizeof(value))
            {
                throw std::invalid_argument("Invalid field");
            }
            Copy(value.key);
            Copy(value.value);
            fieldValues_.push_back(value);
        }
        values = fieldValues_.data();
    }

    // Charges bytes the capture keeps beside this copy against the same budget.
    void Charge(std::uint64_t bytes)
    {
        if (bytes > kOwnedArgumentsBudget - bytes_)
        {
            throw std::invalid_argument("Workspace command too large");
        }
        bytes_ += bytes;
    }

    const Args& Get() const noexcept { return args_; }
    Args& Edit() noexcept { return args_; }
    std::uint64_t Bytes() const noexcept { return bytes_; }

private:
    const OrvexRuntimeChar16* Keep(const OrvexRuntimeChar16* text, std::uint64_t length)
    {
        Charge(2 * length + 2);
        // A deque never moves the strings already handed out.
        return texts_.emplace_back(text, static_cast<std::size_t>(length)).c_str();
    }

    Args args_{};
    std::deque<std::u16string> texts_;
    std::deque<std::vector<const OrvexRuntimeChar16*>> textLists_;
    std::vector<OrvexRuntimeDynamicMediaTemplateFieldValueArg> fieldValues_;
    std::uint64_t bytes_ = sizeof(Args);
};

// The owned copy of a job's payload record, which must be exactly one `Args`, in one
// allocation with its count.
template <typename Args>
std::shared_ptr<OwnedWorkspaceArguments<Args>> CaptureJobArguments(const OrvexRuntimeWorkspaceJobArgs& job)
{
    if (job.payload == nullptr || job.payloadSize != sizeof(Args))
    {
        throw std::invalid_argument("Invalid job arguments");
    }
    return std::make_shared<OwnedWorkspaceArguments<Args>>(job.payload);
}

} // namespace Orvex::Native::Runtime
