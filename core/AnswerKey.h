#pragma once

#include <array>
#include <cstdint>

namespace hokc {

inline constexpr int TaskCount = 60;

// Number of answer options of task 1..60: six on tasks 1-24, eight from task 25 on.
constexpr int OptionCount(int task) {
    return task >= 25 ? 8 : 6;
}

// The correct option of every task, entry n for task n. Validation of where the values come
// from is the content layer's job; the examination only reads them.
class AnswerKey {
public:
    AnswerKey() = default;
    explicit AnswerKey(const std::array<std::uint8_t, TaskCount>& entries) : m_entries(entries) {}

    // task is 1..60
    std::uint8_t Entry(int task) const { return m_entries.at(static_cast<std::size_t>(task - 1)); }
    const std::array<std::uint8_t, TaskCount>& Entries() const { return m_entries; }

private:
    std::array<std::uint8_t, TaskCount> m_entries{};
};

}  // namespace hokc
