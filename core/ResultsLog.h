#pragma once

#include <functional>
#include <string>
#include <vector>

namespace hokc {

// The results report: an append-only list of UTF-8 text lines. A listener is told of every line as
// it is appended, which is how the report reaches the disk.
class ResultsLog {
public:
    using Listener = std::function<void(const std::string& line)>;

    void Append(std::string line);
    const std::vector<std::string>& Lines() const { return m_lines; }
    void SetListener(Listener listener) { m_listener = std::move(listener); }

private:
    std::vector<std::string> m_lines;
    Listener m_listener;
};

}  // namespace hokc
