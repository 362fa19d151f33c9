#pragma once

#include "foundation/core/CoreResult.h"
#include "foundation/localization/LocalizationCatalog.h"

#include <exception>
#include <filesystem>
#include <utility>

// Private to the virtual set folder: readers, writers and encoders throw InvalidSet
// with one localization key, and each public operation turns it into its result.
namespace Orvex::Native::Core::VirtualSets
{

class InvalidSet : public std::exception
{
public:
    explicit InvalidSet(const wchar_t* key) noexcept : key_(key) {}
    const wchar_t* Key() const noexcept { return key_; }
    const char* what() const noexcept override { return "invalid virtual set"; }

private:
    const wchar_t* key_;
};

inline constexpr wchar_t kIoFailureKey[] = L"virtualSet.error.io";

// Runs `operation` (returning CoreResult): an InvalidSet becomes code 1 with its key,
// a file-system error code 2 with the input/output key.
template <typename Operation> CoreResult RunSetOperation(Operation&& operation)
{
    try
    {
        return std::forward<Operation>(operation)();
    }
    catch (const InvalidSet& failure)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, failure.Key());
    }
    catch (const std::filesystem::filesystem_error&)
    {
        return Localization::Failure(CoreErrorCode::StorageFailed, kIoFailureKey);
    }
}

} // namespace Orvex::Native::Core::VirtualSets
