#pragma once

// A random-access iterator over compact entries (a vector's, or an array of pointers)
// that reads each entry as `Project` turns it into a readable value, so a container can
// keep small entries and still iterate like a standard one. `Project` has a call for
// each constness of entry `Base` reaches; an iterator over const entries converts from
// one over mutable entries.

#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>

namespace Orvex::Native::Runtime
{

namespace Detail
{

// What `operator->` gives for a read value: the address of a referenced value, or a
// holder of a value made on the fly (a pair of references).
template <typename Reference> struct ProjectedArrow
{
    struct type
    {
        Reference entry;
        const Reference* operator->() const noexcept { return &entry; }
    };
    static type Of(Reference entry) { return type{entry}; }
};
template <typename Value> struct ProjectedArrow<Value&>
{
    using type = Value*;
    static type Of(Value& entry) noexcept { return std::addressof(entry); }
};

} // namespace Detail

template <typename Base, typename Project, typename Value> class ProjectedIterator
{
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using reference = decltype(Project{}(*std::declval<Base>()));
    using pointer = typename Detail::ProjectedArrow<reference>::type;

    ProjectedIterator() = default;
    explicit ProjectedIterator(Base at) : at_(at) {}
    template <typename Other,
              typename = std::enable_if_t<!std::is_same_v<Other, Base> && std::is_convertible_v<Other, Base>>>
    ProjectedIterator(const ProjectedIterator<Other, Project, Value>& other) : at_(other.Position())
    {
    }

    reference operator*() const { return Project{}(*at_); }
    pointer operator->() const { return Detail::ProjectedArrow<reference>::Of(**this); }
    reference operator[](difference_type offset) const { return *(*this + offset); }
    ProjectedIterator& operator++()
    {
        ++at_;
        return *this;
    }
    ProjectedIterator operator++(int) { return ProjectedIterator(at_++); }
    ProjectedIterator& operator--()
    {
        --at_;
        return *this;
    }
    ProjectedIterator operator--(int) { return ProjectedIterator(at_--); }
    ProjectedIterator& operator+=(difference_type offset)
    {
        at_ += offset;
        return *this;
    }
    ProjectedIterator& operator-=(difference_type offset)
    {
        at_ -= offset;
        return *this;
    }
    friend ProjectedIterator operator+(ProjectedIterator at, difference_type offset) { return at += offset; }
    friend ProjectedIterator operator+(difference_type offset, ProjectedIterator at) { return at += offset; }
    friend ProjectedIterator operator-(ProjectedIterator at, difference_type offset) { return at -= offset; }
    friend difference_type operator-(const ProjectedIterator& a, const ProjectedIterator& b)
    {
        return a.at_ - b.at_;
    }
    friend bool operator==(const ProjectedIterator& a, const ProjectedIterator& b) = default;
    friend auto operator<=>(const ProjectedIterator& a, const ProjectedIterator& b) = default;

    // Where the entry lies in the container's own storage.
    Base Position() const { return at_; }

private:
    Base at_{};
};

} // namespace Orvex::Native::Runtime
