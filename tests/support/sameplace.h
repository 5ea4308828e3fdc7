#ifndef SORVANE_TEST_SAMEPLACE_H
#define SORVANE_TEST_SAMEPLACE_H

// Objects built one after another in one place, so that each has the address of the one before
// it: for tests of code that keeps something per object and must not take a new object for one
// that ended. Whatever object is in the place when the holder goes, after a failed check too, is
// ended with it, so that no live object is left in storage that is about to be reused.

#include <cstddef>
#include <functional>
#include <new>
#include <utility>

namespace Sorvane::Test {

template<std::size_t Size> class SamePlace
{
public:
    SamePlace() = default;
    SamePlace(const SamePlace &) = delete;
    SamePlace &operator=(const SamePlace &) = delete;
    ~SamePlace() { end(); }

    /// Ends the object in the place, if any, and builds a T there.
    template<class T, class... Args> T *make(Args &&...args)
    {
        static_assert(sizeof(T) <= Size && alignof(T) <= alignof(std::max_align_t));
        end();
        T *object = new (m_storage) T(std::forward<Args>(args)...);
        m_end = [object] { object->~T(); };
        return object;
    }

    /// Ends the object in the place; nothing when the place is empty.
    void end()
    {
        if (const std::function<void()> endObject = std::exchange(m_end, nullptr)) {
            endObject();
        }
    }

private:
    alignas(std::max_align_t) unsigned char m_storage[Size];
    std::function<void()> m_end;
};

} // namespace Sorvane::Test

#endif
