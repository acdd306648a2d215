/*
 * Turns a list of items into the text of items.json and back. WriteItemsJson builds the text by
 * joining strings, so the layout and key order are fixed. ReadItemsJson parses the text with Qt's
 * JSON classes. Quote, AttrsLine and AttrsList produce the pieces of the written text, and
 * ReadAttrs is the only type check made on cell and option contents while reading. Every written
 * number is a plain integer except difficulty, which carries two decimals.
 */
#include "Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <stdexcept>

namespace itemgen {

namespace {

// Wraps the text in double quotes as it stands; the writer uses it for attribute names, rule
// fields, layouts and series names.
std::string Quote(const std::string& s) {
    return "\"" + s + "\"";
}

// Puts one cell or option on one line in the container's iteration order; e.g. an Attrs holding
// a=1 and b=2 becomes {"a": 1, "b": 2}, and an empty one gives {}.
std::string AttrsLine(const Attrs& a) {
    std::string out = "{";
    bool first = true;
    for (const auto& [k, v] : a) {
        out += (first ? "" : ", ") + Quote(k) + ": " + std::to_string(v);
        first = false;
    }
    return out + "}";
}

std::string AttrsList(const std::vector<Attrs>& list, const char* indent) {
    std::string out = "[\n";
    // Each entry sits two spaces deeper than `indent` and every entry but the last ends in a
    // comma; the closing bracket sits at `indent`, so an empty list still spans two lines.
    for (std::size_t i = 0; i < list.size(); ++i) {
        out +=
            indent + std::string("  ") + AttrsLine(list[i]) + (i + 1 < list.size() ? ",\n" : "\n");
    }
    return out + indent + "]";
}

// A cell or option that is not an object, or that holds a non-number, throws std::runtime_error
// here.
Attrs ReadAttrs(const QJsonValue& v) {
    if (!v.isObject())
        throw std::runtime_error("a cell or option is not an object");
    Attrs a;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isDouble())
            throw std::runtime_error("an attribute is not a number");
        a[it.key().toStdString()] = it.value().toInt();
    }
    return a;
}

}  // namespace

std::string WriteItemsJson(const std::vector<Item>& items) {
    // The edition names the bank an examination used; a new edition changes the material.
    std::string out =
        "{\n  \"format\": \"hokc-item-bank-1\",\n  \"edition\": " + std::to_string(kBankEdition) +
        ",\n  \"items\": [\n";
    for (std::size_t n = 0; n < items.size(); ++n) {
        const Item& it = items[n];
        // Two decimals; e.g. 3.1 is written as 3.10.
        char difficulty[32];
        std::snprintf(difficulty, sizeof difficulty, "%.2f", it.difficulty);
        out += "    {\n";
        out += "      \"task\": " + std::to_string(it.task) + ",\n";
        out += "      \"series\": " + Quote(SeriesName(it.series)) + ",\n";
        out += "      \"layout\": " + Quote(it.layout) + ",\n";
        out += "      \"grid\": " + std::to_string(it.grid) + ",\n";
        out += "      \"grey\": " + std::string(it.grey ? "true" : "false") + ",\n";
        out += "      \"difficulty\": " + std::string(difficulty) + ",\n";
        out += "      \"seed\": " + std::to_string(it.seed) + ",\n";
        // Rules stay on one line, each an object with attr, kind, dir and step in that order.
        out += "      \"rules\": [";
        for (std::size_t i = 0; i < it.rules.size(); ++i) {
            const Rule& r = it.rules[i];
            out += std::string(i ? ", " : "") + "{\"attr\": " + Quote(r.attr) +
                   ", \"kind\": " + Quote(r.kind) + ", \"dir\": " + Quote(r.dir) +
                   ", \"step\": " + std::to_string(r.step) + "}";
        }
        out += "],\n";
        out += "      \"cells\": " + AttrsList(it.cells, "      ") + ",\n";
        out += "      \"options\": " + AttrsList(it.options, "      ") + ",\n";
        out += "      \"answer\": " + std::to_string(it.answer) + "\n";
        // The last item gets no comma, so the array stays valid JSON.
        out += n + 1 < items.size() ? "    },\n" : "    }\n";
    }
    return out + "  ]\n}\n";
}

std::vector<Item> ReadItemsJson(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    // Only a parse failure throws here. The format and edition keys are not checked, and a missing
    // key yields Qt's default: 0, false, or an empty string or array.
    if (doc.isNull()) {
        throw std::runtime_error("items.json: " + error.errorString().toStdString());
    }
    std::vector<Item> items;
    for (const QJsonValue& v : doc.object().value(QStringLiteral("items")).toArray()) {
        const QJsonObject o = v.toObject();
        Item it;
        it.task = o.value(QStringLiteral("task")).toInt();
        const QString series = o.value(QStringLiteral("series")).toString();
        // Only the names texture and analogy are recognised; any other string, or none at all,
        // reads as Matrix.
        it.series = series == QStringLiteral("texture")   ? Series::Texture
                    : series == QStringLiteral("analogy") ? Series::Analogy
                                                          : Series::Matrix;
        it.layout = o.value(QStringLiteral("layout")).toString().toStdString();
        it.grid = o.value(QStringLiteral("grid")).toInt();
        it.grey = o.value(QStringLiteral("grey")).toBool();
        it.difficulty = o.value(QStringLiteral("difficulty")).toDouble();
        it.seed = static_cast<std::uint64_t>(o.value(QStringLiteral("seed")).toInteger());
        for (const QJsonValue& r : o.value(QStringLiteral("rules")).toArray()) {
            const QJsonObject ro = r.toObject();
            it.rules.push_back({ro.value(QStringLiteral("attr")).toString().toStdString(),
                                ro.value(QStringLiteral("kind")).toString().toStdString(),
                                ro.value(QStringLiteral("dir")).toString().toStdString(),
                                ro.value(QStringLiteral("step")).toInt()});
        }
        // Cells and options go through ReadAttrs, so they are the only parts of an item whose
        // wrong types throw.
        for (const QJsonValue& c : o.value(QStringLiteral("cells")).toArray()) {
            it.cells.push_back(ReadAttrs(c));
        }
        for (const QJsonValue& c : o.value(QStringLiteral("options")).toArray()) {
            it.options.push_back(ReadAttrs(c));
        }
        it.answer = o.value(QStringLiteral("answer")).toInt();
        items.push_back(it);
    }
    return items;
}

}  // namespace itemgen
