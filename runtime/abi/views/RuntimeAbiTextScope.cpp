/*
 * Keeps one current text owner per thread and stores a view's texts in it. Scopes nest like a
 * stack: each remembers the owner it replaced and restores it, so they must end in reverse order
 * of opening.
 */
#include "runtime/abi/views/RuntimeAbiTextScope.h"

#include <stdexcept>

namespace Orvex::Native::Runtime
{

namespace
{

thread_local RuntimeAbiTextOwner* g_runtimeAbiTextOwner = nullptr;

} // namespace

RuntimeAbiTextScope::RuntimeAbiTextScope(RuntimeAbiTextOwner& owner) noexcept : previous(g_runtimeAbiTextOwner)
{
    owner.Clear();
    g_runtimeAbiTextOwner = &owner;
}

RuntimeAbiTextScope::~RuntimeAbiTextScope()
{
    g_runtimeAbiTextOwner = previous;
}

RuntimeAbiTextOwner* CurrentRuntimeAbiTextOwner() noexcept
{
    return g_runtimeAbiTextOwner;
}

const char16_t* MakeTextPointer(const std::wstring& text, bool nullWhenEmpty)
{
    if (text.empty() && nullWhenEmpty)
    {
        return nullptr;
    }
    if (g_runtimeAbiTextOwner == nullptr)
    {
        throw std::logic_error("Runtime ABI text pointer has no active owner.");
    }
    return g_runtimeAbiTextOwner->Store(text).data();
}

OrvexRuntimeTextView MakeTextView(const std::wstring& text)
{
    OrvexRuntimeTextView view{};
    view.size = TextViewSize;
    if (text.empty())
    {
        return view;
    }
    if (g_runtimeAbiTextOwner == nullptr)
    {
        throw std::logic_error("Runtime ABI text view has no active owner.");
    }
    // The length is counted in stored UTF-16 units, which can exceed text.size(): a simple emoji
    // is a single unit where wchar_t has 32 bits, but two here.
    const std::u16string_view stored = g_runtimeAbiTextOwner->Store(text);
    view.data = stored.data();
    view.length = stored.size();
    return view;
}

} // namespace Orvex::Native::Runtime
