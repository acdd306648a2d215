// itemgen: makes the test material under res/ and checks it.
//   itemgen generate <res>            writes every file of the bank
//   itemgen validate <res>            every gate on the committed bank; exit 1 on a failure
//   itemgen report <res> [samples]    the quality figures (Markdown)
//   itemgen figures <res>             the per-item figures alone (Markdown)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Generate.h"
#include "Json.h"
#include "Media.h"
#include "Render.h"
#include "Report.h"
#include "Solve.h"

namespace fs = std::filesystem;
using namespace itemgen;

namespace {

// Each size here gets its own PNG file under icon/, named after the size, for example
// icon/icon-48.png, all drawn with the same four-colour palette.
constexpr int kIconSizes[] = {32, 48, 64, 128, 256};
// Both Generate and ValidateBank compare with >=, so a task GIF of exactly 30 * 1024 = 30720 bytes
// already fails; Generate throws, and ValidateBank records "picture too large".
constexpr std::size_t kMaxPictureBytes = 30 * 1024;

// Missing parent directories are created first, so writing to res/tasks/ or res/icon/ works on an
// empty res; a failed open or write throws, and this stops the whole command.
void WriteFile(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void WriteFile(const fs::path& path, const Bytes& data) {
    WriteFile(path, std::string(data.begin(), data.end()));
}

// Reads in binary mode, so the committed GIF and key.txt bytes are compared unchanged, without
// line-ending translation.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Task 7 gives "tasks/07.gif"; the name always has the tasks/ prefix and is joined onto res by the
// callers.
std::string TaskFile(int task) {
    char name[32];
    std::snprintf(name, sizeof name, "tasks/%02d.gif", task);
    return name;
}

// Grey items become GIF87a greyscale and all others black-and-white GIF89a. Generate and
// ValidateBank both encode through here, so the committed file can be checked byte for byte.
Bytes TaskGif(const Item& item) {
    return EncodeGif(RenderItem(item), item.grey ? GifKind::Grey87a : GifKind::BlackWhite89a);
}

// Answers are separated by spaces, with a newline after every task number divisible by 10. A bank
// holding tasks 1..60 in order therefore gives six lines of ten answers, and the last one ends in
// a newline.
std::string KeyText(const std::vector<Item>& bank) {
    std::string key;
    for (const Item& it : bank) {
        key += std::to_string(it.answer) + (it.task % 10 == 0 ? "\n" : " ");
    }
    return key;
}

// Each item is encoded and size-checked before it is written, so an oversized picture stops the
// run. Files written before that point stay on disk, and items.json, key.txt and the media are not
// written at all.
int Generate(const fs::path& res) {
    const auto bank = MakeBank();
    for (const Item& it : bank) {
        const Bytes gif = TaskGif(it);
        if (gif.size() >= kMaxPictureBytes) {
            throw std::runtime_error(TaskFile(it.task) + " is " + std::to_string(gif.size()) +
                                     " bytes");
        }
        WriteFile(res / TaskFile(it.task), gif);
    }
    WriteFile(res / "items.json", WriteItemsJson(bank));
    WriteFile(res / "key.txt", KeyText(bank));
    WriteFile(res / "example.gif", EncodeGif(RenderExample(), GifKind::Example89a));
    WriteFile(res / "start.wav", EncodeWav(StartChime()));
    WriteFile(res / "finish.wav", EncodeWav(FinishChime()));
    const std::vector<Rgb> iconPalette = {
        {255, 255, 255}, {20, 20, 20}, {38, 84, 164}, {222, 228, 236}};
    for (int size : kIconSizes) {
        WriteFile(res / ("icon/icon-" + std::to_string(size) + ".png"),
                  EncodePng(RenderIcon(size), iconPalette));
    }
    std::printf("wrote %zu items to %s\n", bank.size(), res.string().c_str());
    return 0;
}

// Works on the committed items.json, without regenerating it. The full gate set runs (every =
// true), so all failing gates are listed, and bank-level checks are added to the same Verdict.
int ValidateBank(const fs::path& res) {
    const auto bank = ReadItemsJson(ReadFile(res / "items.json"));
    int passed = 0;
    for (std::size_t i = 0; i < bank.size(); ++i) {
        const Item& it = bank[i];
        Verdict v = Validate(it, true);
        // Tasks 1..24 need 6 options and the later tasks need 8.
        const int options = it.task <= 24 ? 6 : 8;
        // Position i must hold task i + 1, so a gap, a duplicate or a swap each shows up as "out
        // of order".
        if (it.task != static_cast<int>(i) + 1)
            v.problems.push_back("out of order");
        if (static_cast<int>(it.options.size()) != options)
            v.problems.push_back("option count");
        if (!fs::exists(res / TaskFile(it.task))) {
            v.problems.push_back("no picture");
        } else {
            // The picture is drawn again from the item and compared byte for byte, so a
            // hand-edited GIF and a renderer change are both reported.
            const std::string committed = ReadFile(res / TaskFile(it.task));
            const Bytes drawn = TaskGif(it);
            if (committed != std::string(drawn.begin(), drawn.end()))
                v.problems.push_back("the picture is not the one its description draws");
            if (committed.size() >= kMaxPictureBytes)
                v.problems.push_back("picture too large");
        }
        // For each attribute with at least one fitting rule, adds its name and rule count, for
        // example " size(2)". Attributes with no rule are left out.
        std::string hypotheses;
        for (const AttrFinding& f : v.findings) {
            if (!f.hypotheses.empty()) {
                hypotheses += " " + f.attr + "(" + std::to_string(f.hypotheses.size()) + ")";
            }
        }
        std::printf("task %02d %-8s %-9s %s%s\n", it.task, SeriesName(it.series), it.layout.c_str(),
                    v.Ok() ? "ok" : "FAILED", hypotheses.c_str());
        for (const std::string& p : v.problems)
            std::printf("    %s\n", p.c_str());
        passed += v.Ok() ? 1 : 0;
    }
    const bool keyOk = fs::exists(res / "key.txt") && ReadFile(res / "key.txt") == KeyText(bank);
    std::printf("key.txt %s\n", keyOk ? "matches the items" : "DOES NOT match the items");
    std::printf("%d of %zu items pass\n", passed, bank.size());
    // Exit status 0 needs exactly 60 items, all passing, and a key.txt identical to KeyText of the
    // bank. Anything else gives 1.
    return passed == 60 && bank.size() == 60 && keyOk ? 0 : 1;
}

// The per-item figures alone, for any bank (also one made by an earlier version).
int Figures(const fs::path& res) {
    std::fputs(PerItemReport(ReadItemsJson(ReadFile(res / "items.json"))).c_str(), stdout);
    return 0;
}

int Report(const fs::path& res, int samples) {
    const auto bank = ReadItemsJson(ReadFile(res / "items.json"));
    std::fputs(QualityReport(bank, samples).c_str(), stdout);
    return 0;
}

}  // namespace

// A missing path argument or an unknown command gives status 2. Any exception, from file I/O, a
// gate, or std::stoi on a non-numeric sample count, gives status 1.
int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (argc >= 3 && command == "generate")
            return Generate(argv[2]);
        if (argc >= 3 && command == "validate")
            return ValidateBank(argv[2]);
        if (argc >= 3 && command == "figures")
            return Figures(argv[2]);
        // The samples argument defaults to 10000 when only the path is given.
        if (argc >= 3 && command == "report")
            return Report(argv[2], argc > 3 ? std::stoi(argv[3]) : 10000);
        std::fprintf(stderr, "usage: itemgen generate|validate|report|figures <res> [samples]\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "itemgen: %s\n", e.what());
        return 1;
    }
}
