// Stand-ins for the DeckLink driver library that the probe loads: one whose iterator
// factory hands out an object and counts its releases, one whose factory finds no
// driver, and one without the factory.
#include <atomic>
#include <cstdint>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

std::atomic<std::uint32_t> g_releases{0};

struct Iterator
{
    virtual std::uint32_t QueryInterface() { return 0; }
    virtual std::uint32_t AddRef() { return 1; }
    virtual std::uint32_t Release()
    {
        ++g_releases;
        return 0;
    }
};

Iterator g_iterator;

} // namespace

STUB_EXPORT std::uint32_t DeckLinkStubReleaseCount()
{
    return g_releases.load();
}

#if defined(ORVEX_DECKLINK_STUB_ITERATOR)
STUB_EXPORT void* CreateDeckLinkIteratorInstance()
{
    return &g_iterator;
}
#elif defined(ORVEX_DECKLINK_STUB_NONE)
STUB_EXPORT void* CreateDeckLinkIteratorInstance()
{
    return nullptr;
}
#endif
