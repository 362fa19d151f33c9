#pragma once

// The frame every export follows: the implementation runs inside one try block and
// nothing it throws leaves the export. A status export then answers the boundary
// failure status, a void export returns normally and a plain-value export answers
// a zero value; each caught failure appends one diagnostic event.
//
//   extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_x(std::uint32_t* out)
//   {
//       return Orvex::Native::Runtime::GuardStatusExport([&] { return orvex_runtime_x_implementation(out); });
//   }

#include "runtime/abi/RuntimeStatus.h"

#include <exception>
#include <new>
#include <type_traits>

namespace Orvex::Native::Runtime
{

enum class BoundaryFailureKind : std::uint32_t
{
    OutOfMemory = 1,
    StandardException = 2,
    UnknownException = 3,
};

// Appends the diagnostic event of a caught failure. Never throws.
void RecordBoundaryFailure(BoundaryFailureKind kind, const char* text) noexcept;

// Records the failure and builds code 8 "The operation could not be completed.";
// when even that cannot be built, the bare record: size 184, code 8, all else zero.
OrvexRuntimeStatus BoundaryFailureStatus(BoundaryFailureKind kind, const char* text) noexcept;

template <typename Implementation> OrvexRuntimeStatus GuardStatusExport(Implementation&& implementation) noexcept
{
    try
    {
        return implementation();
    }
    catch (const std::bad_alloc& failure)
    {
        return BoundaryFailureStatus(BoundaryFailureKind::OutOfMemory, failure.what());
    }
    catch (const std::exception& failure)
    {
        return BoundaryFailureStatus(BoundaryFailureKind::StandardException, failure.what());
    }
    catch (...)
    {
        return BoundaryFailureStatus(BoundaryFailureKind::UnknownException, nullptr);
    }
}

template <typename Implementation> void GuardVoidExport(Implementation&& implementation) noexcept
{
    try
    {
        implementation();
    }
    catch (const std::bad_alloc& failure)
    {
        RecordBoundaryFailure(BoundaryFailureKind::OutOfMemory, failure.what());
    }
    catch (const std::exception& failure)
    {
        RecordBoundaryFailure(BoundaryFailureKind::StandardException, failure.what());
    }
    catch (...)
    {
        RecordBoundaryFailure(BoundaryFailureKind::UnknownException, nullptr);
    }
}

// For the exports that answer a plain number or truth value: 0 (false) on failure.
template <typename Implementation>
auto GuardValueExport(Implementation&& implementation) noexcept -> std::invoke_result_t<Implementation&>
{
    using Result = std::invoke_result_t<Implementation&>;
    static_assert(std::is_arithmetic_v<Result>, "plain-value exports answer a number or a truth value");
    try
    {
        return implementation();
    }
    catch (const std::bad_alloc& failure)
    {
        RecordBoundaryFailure(BoundaryFailureKind::OutOfMemory, failure.what());
    }
    catch (const std::exception& failure)
    {
        RecordBoundaryFailure(BoundaryFailureKind::StandardException, failure.what());
    }
    catch (...)
    {
        RecordBoundaryFailure(BoundaryFailureKind::UnknownException, nullptr);
    }
    return Result{};
}

} // namespace Orvex::Native::Runtime
