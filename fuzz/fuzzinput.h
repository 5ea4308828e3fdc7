#ifndef SORVANE_FUZZ_FUZZINPUT_H
#define SORVANE_FUZZ_FUZZINPUT_H

// Numbers for the targets that drive arithmetic rather than parse text: the input read as a
// stream of fixed-size values, zero once it runs out.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Sorvane::Fuzz {

class Numbers
{
public:
    Numbers(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    template<class T> T take()
    {
        T value{};
        const size_t count = m_size - m_used < sizeof(T) ? m_size - m_used : sizeof(T);
        std::memcpy(&value, m_data + m_used, count);
        m_used += count;
        return value;
    }
    bool atEnd() const { return m_used >= m_size; }
    /// What is left, as bytes.
    const uint8_t *rest() const { return m_data + m_used; }
    size_t restSize() const { return m_size - m_used; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_used = 0;
};

} // namespace Sorvane::Fuzz

#endif
