#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace Orvex::Native::Core::Memory
{

template <typename Signature, std::size_t Capacity = 48> class InlineFunction;

// A move-only callable wrapper that keeps a callable of up to `Capacity` bytes inside
// itself, so that handing a small closure over (a handler holding a shared pointer or
// two) allocates nothing; std::function keeps only trivially copyable callables in
// place. A larger callable, or one whose move may throw, is kept on the heap.
template <typename Result, typename... Arguments, std::size_t Capacity>
class InlineFunction<Result(Arguments...), Capacity>
{
public:
    InlineFunction() noexcept = default;
    InlineFunction(std::nullptr_t) noexcept {}

    template <typename Callable>
        requires(!std::is_same_v<std::remove_cvref_t<Callable>, InlineFunction> &&
                 std::is_invocable_r_v<Result, std::decay_t<Callable>&, Arguments...>)
    InlineFunction(Callable&& callable)
    {
        using Stored = std::decay_t<Callable>;
        if constexpr (requires { callable == nullptr; })
        {
            // An empty std::function or a null function pointer gives an empty wrapper.
            if (callable == nullptr)
            {
                return;
            }
        }
        if constexpr (FitsInPlace<Stored>())
        {
            ::new (static_cast<void*>(storage_)) Stored(std::forward<Callable>(callable));
            operations_ = &kInPlace<Stored>;
        }
        else
        {
            ::new (static_cast<void*>(storage_)) Stored*(new Stored(std::forward<Callable>(callable)));
            operations_ = &kOnHeap<Stored>;
        }
    }

    InlineFunction(InlineFunction&& other) noexcept { MoveFrom(other); }

    InlineFunction& operator=(InlineFunction&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            MoveFrom(other);
        }
        return *this;
    }

    InlineFunction& operator=(std::nullptr_t) noexcept
    {
        Reset();
        return *this;
    }

    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;

    ~InlineFunction() { Reset(); }

    explicit operator bool() const noexcept { return operations_ != nullptr; }

    Result operator()(Arguments... arguments)
    {
        if (operations_ == nullptr)
        {
            throw std::bad_function_call();
        }
        return operations_->invoke(storage_, std::forward<Arguments>(arguments)...);
    }

    // True when the callable lives on the heap (it is too large or its move may throw).
    bool StoredOnHeap() const noexcept { return operations_ != nullptr && operations_->onHeap; }

private:
    struct Operations
    {
        Result (*invoke)(void* storage, Arguments&&... arguments);
        // Moves the callable from one storage into the other and ends it in the first.
        void (*relocate)(void* from, void* to) noexcept;
        void (*destroy)(void* storage) noexcept;
        bool onHeap;
    };

    template <typename Stored> static constexpr bool FitsInPlace()
    {
        return sizeof(Stored) <= Capacity && alignof(Stored) <= alignof(std::max_align_t) &&
               std::is_nothrow_move_constructible_v<Stored>;
    }

    template <typename Stored> static constexpr Operations kInPlace{
        [](void* storage, Arguments&&... arguments) -> Result {
            return std::invoke(*std::launder(static_cast<Stored*>(storage)), std::forward<Arguments>(arguments)...);
        },
        [](void* from, void* to) noexcept {
            Stored* source = std::launder(static_cast<Stored*>(from));
            ::new (to) Stored(std::move(*source));
            source->~Stored();
        },
        [](void* storage) noexcept { std::launder(static_cast<Stored*>(storage))->~Stored(); },
        false,
    };

    template <typename Stored> static constexpr Operations kOnHeap{
        [](void* storage, Arguments&&... arguments) -> Result {
            return std::invoke(**std::launder(static_cast<Stored**>(storage)), std::forward<Arguments>(arguments)...);
        },
        [](void* from, void* to) noexcept { ::new (to) Stored*(*std::launder(static_cast<Stored**>(from))); },
        [](void* storage) noexcept { delete *std::launder(static_cast<Stored**>(storage)); },
        true,
    };

    void MoveFrom(InlineFunction& other) noexcept
    {
        if (other.operations_ != nullptr)
        {
            other.operations_->relocate(other.storage_, storage_);
            operations_ = other.operations_;
            other.operations_ = nullptr;
        }
    }

    void Reset() noexcept
    {
        if (operations_ != nullptr)
        {
            const Operations* operations = operations_;
            operations_ = nullptr;
            operations->destroy(storage_);
        }
    }

    alignas(std::max_align_t) unsigned char storage_[Capacity < sizeof(void*) ? sizeof(void*) : Capacity];
    const Operations* operations_ = nullptr;
};

} // namespace Orvex::Native::Core::Memory
