#pragma once

#include <cstddef>
#include <mutex>
#include <new>

namespace Orvex::Native::Core::Memory
{

// An allocator for objects that come and go at a steady rate (a frame's command
// buffers, its drawables): a freed single-object block goes on a free list of its type
// and the next allocation of that type takes it, from any thread. Blocks are never
// given back, so the memory held is the largest number alive at once; the lists live
// for the whole process, as blocks may be freed while static objects are destroyed.
// Use it through std::allocate_shared, which allocates the object with its counts.
template <typename T> class RecyclingAllocator
{
public:
    using value_type = T;

    RecyclingAllocator() noexcept = default;
    template <typename U> RecyclingAllocator(const RecyclingAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        if (count == 1)
        {
            FreeList& list = List();
            std::lock_guard guard(list.mutex);
            if (list.head != nullptr)
            {
                Block* block = list.head;
                list.head = block->next;
                --list.size;
                return reinterpret_cast<T*>(block);
            }
        }
        return static_cast<T*>(::operator new(Bytes(count), std::align_val_t(alignof(Slot))));
    }

    void deallocate(T* pointer, std::size_t count) noexcept
    {
        if (count == 1)
        {
            FreeList& list = List();
            std::lock_guard guard(list.mutex);
            Block* block = ::new (static_cast<void*>(pointer)) Block{list.head};
            list.head = block;
            ++list.size;
            return;
        }
        ::operator delete(static_cast<void*>(pointer), std::align_val_t(alignof(Slot)));
    }

    // Blocks of this type waiting for reuse.
    static std::size_t FreeBlocks()
    {
        FreeList& list = List();
        std::lock_guard guard(list.mutex);
        return list.size;
    }

    template <typename U> bool operator==(const RecyclingAllocator<U>&) const noexcept { return true; }

private:
    struct Block
    {
        Block* next;
    };
    // Room for either an object or a free-list link, aligned for both.
    union alignas(alignof(T) > alignof(Block) ? alignof(T) : alignof(Block)) Slot
    {
        unsigned char object[sizeof(T)];
        Block block;
    };
    struct FreeList
    {
        std::mutex mutex;
        Block* head = nullptr;
        std::size_t size = 0;
    };

    static std::size_t Bytes(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(Slot))
        {
            throw std::bad_array_new_length();
        }
        return count * sizeof(Slot);
    }

    static FreeList& List()
    {
        static FreeList* list = new FreeList;
        return *list;
    }
};

} // namespace Orvex::Native::Core::Memory
