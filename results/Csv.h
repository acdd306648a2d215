#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hokc {

// RFC 4180 with a chosen separator: a field holding the separator, a quote, CR or LF is quoted,
// its quotes doubled.
std::string CsvField(std::string_view text, char separator);

// The length of the leading part of `text` made of complete records: up to and including the last
// line break outside quotes; 0 when there is none.
std::size_t CompleteRecordsLength(std::string_view text);

// Every record of `text`, fields unquoted; a record ends with LF or CRLF outside quotes.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text, char separator);

}  // namespace hokc
