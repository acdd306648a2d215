/*
 * Keeps each line, then passes the stored copy to any listener.
 */
#include "core/ResultsLog.h"

namespace hokc {

void ResultsLog::Append(std::string line) {
    m_lines.push_back(std::move(line));
    if (m_listener)
        m_listener(m_lines.back());
}

}  // namespace hokc
