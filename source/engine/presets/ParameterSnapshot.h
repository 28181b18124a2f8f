#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

// The normalised value of every parameter, by parameter index, as it was when
// the current preset was made current. Read on the audio thread (the modified
// check) while the message thread rewrites it (a load or a save), so each entry
// is an atomic value, and the storage is sized once and never moves.
class ParameterSnapshot
{
public:
    explicit ParameterSnapshot(int numParameters)
        : count(numParameters > 0 ? numParameters : 0),
          values(std::make_unique<std::atomic<float>[]>(static_cast<std::size_t>(count)))
    {
    }

    int size() const noexcept { return count; }

    // The entry at this index, or 0 outside the snapshot.
    float operator[](int index) const noexcept
    {
        return isInRange(index) ? values[static_cast<std::size_t>(index)].load(std::memory_order_relaxed)
                                : 0.0f;
    }

    // Overwrites one entry; an index outside the snapshot changes nothing.
    void set(int index, float value) noexcept
    {
        if (isInRange(index))
            values[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
    }

private:
    bool isInRange(int index) const noexcept { return index >= 0 && index < count; }

    const int count;
    const std::unique_ptr<std::atomic<float>[]> values;
};
