/*
 * Writes and reads CSV with a caller's separator. CsvField quotes one field for writing,
 * CompleteRecordsLength finds where the last whole record ends, and ParseCsv splits a text into
 * records of unquoted fields. Callers parse only the complete part, so a torn last line never
 * becomes a record.
 */
#include "results/Csv.h"

namespace hokc {

// A field free of the separator, quotes, CR and LF is written as it is; otherwise a"b becomes
// "a""b".
std::string CsvField(std::string_view text, char separator) {
    if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::size_t CompleteRecordsLength(std::string_view text) {
    // A doubled quote toggles twice, so counting quotes tells whether a line break is inside one.
    bool quoted = false;
    std::size_t complete = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == '\n' && !quoted)
            complete = i + 1;
    }
    return complete;
}

// A quote opens quoting anywhere in a field, and text outside the quotes is kept, so x"y;z"w reads
// as one field, xy;zw. A lone CR stays in the field. Text after the last line break forms a final
// record, and a trailing line break adds no empty record.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text, char separator) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    bool any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        any = true;
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            record.push_back(std::move(field));
            field.clear();
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r')
                ++i;
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
            any = false;
        } else {
            field += c;
        }
    }
    if (any) {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace hokc
