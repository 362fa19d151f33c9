#pragma once

// The per-thread text owner through which a view's texts are made. A preparation
// opens a scope on its owner and makes every text pointer and text view through it;
// views prepared at the same time on other threads fill their own owners.

#include "runtime/abi/SnapshotDisposal.h"

#include <string>

namespace Orvex::Native::Runtime
{

class RuntimeAbiTextScope
{
public:
    // Clears the owner's texts and makes it current on this thread; the owner that
    // was current before comes back when the scope ends, also on unwinding.
    explicit RuntimeAbiTextScope(RuntimeAbiTextOwner& owner) noexcept;
    ~RuntimeAbiTextScope();

    RuntimeAbiTextScope(const RuntimeAbiTextScope&) = delete;
    RuntimeAbiTextScope& operator=(const RuntimeAbiTextScope&) = delete;

private:
    RuntimeAbiTextOwner* previous;
};

// The owner current on this thread; null outside every scope.
RuntimeAbiTextOwner* CurrentRuntimeAbiTextOwner() noexcept;

// A stored copy of the text in the current owner. An empty text with nullWhenEmpty
// gives null without needing an owner; without nullWhenEmpty it gives a stored empty
// text (a single zero code unit). Throws std::logic_error without a current owner and
// std::invalid_argument for text that is not valid Unicode.
const char16_t* MakeTextPointer(const std::wstring& text, bool nullWhenEmpty);

// A view of a stored copy of the text in the current owner; an empty text gives the
// empty view (size 24, null data, length 0) without needing an owner. Throws as
// MakeTextPointer does.
OrvexRuntimeTextView MakeTextView(const std::wstring& text);

} // namespace Orvex::Native::Runtime
