// One libFuzzer target: a whole run of ribomorph (runRibomorph) with the fuzz
// input in one place of it. FUZZ_KIND chooses the place:
//   0  the input file, read with input format id FUZZ_ID
//   1  the alignment file (-a)
//   2  the command file (--commands)
//   3  the option words themselves
// Standard output and standard error are discarded. A failure of the tool
// ends the run through OrderlyExit (see fuzz_failure.cc), and running out of
// the memory bound is its orderly message too; anything else escaping is a
// finding.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <span>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "consensus2/formattable.h"
#include "consensus2/ribomorphRun.h"
#include "fuzz_failure.h"

namespace fs = std::filesystem;

namespace {

class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A small valid structure for the targets whose fuzz input is not the input
// file.
const char* kBracket = ">seed\n((((---[[[--))))--]]]---<<--->>--\n";

struct Workspace {
    fs::path folder;
    NullBuffer sink;
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "ribomorph-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder = pattern;
        std::ofstream(folder / "seed.bracket") << kBracket;
        std::cout.rdbuf(&sink);
        std::cerr.rdbuf(&sink);
    }
    ~Workspace() {
        std::cout.rdbuf(nullptr);
        std::cerr.rdbuf(nullptr);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Removes what a run left behind (logs), keeping the seed.
    void tidy() {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (entry.path().filename() != "seed.bracket") {
                fs::remove_all(entry.path(), ec);
            }
        }
    }
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

void writeFile(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Option words of the fuzz input that would reach files outside the
// workspace, make a run slow on purpose or fork the fuzzing process (--all
// converts each record in a child) are replaced by a value word, which no
// option reads.
std::string tame(const std::string& word) {
    static const char* const kept[] = {"--log", "--root", "--commands", "--matrix", "--length", "--all"};
    for (const char* name : kept) {
        if (word.rfind(name, 0) == 0) {
            return "x";
        }
    }
    if (word.size() >= 2 && word[0] == '-' && (word[1] == 'i' || word[1] == 'a')) {
        return "x";
    }
    return word;
}

// A command file without the word that would fork the fuzzing process.
std::string withoutAll(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = text.find("--all"); at != std::string::npos; at = text.find("--all", at)) {
        text.replace(at, 5, "--xxx");
    }
    return text;
}

std::vector<std::string> wordsOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t k = 0; k <= size; ++k) {
        const char c = k < size ? static_cast<char>(data[k]) : ' ';
        if (c == ' ' || c == '\n' || c == '\t' || c == '\0') {
            if (!word.empty()) {
                words.push_back(tame(word));
                word.clear();
            }
        } else {
            word.push_back(c);
        }
    }
    return words;
}

std::vector<std::string> argumentsFor(const std::uint8_t* data, std::size_t size, const fs::path& folder) {
    const std::string input = (folder / "input").string();
    const std::string seed = (folder / "seed.bracket").string();
    // Every output id of the format table, one after the other by size.
    const std::span<const OutputFormat> outputs = outputFormats();
    const std::string outputId = std::to_string(static_cast<int>(outputs[size % outputs.size()].id));
    switch (FUZZ_KIND) {
        case 0:
            writeFile(input, data, size);
            return {"--if", std::to_string(FUZZ_ID), "-i", input, "--length", "50", "--of", outputId};
        case 1: {
            writeFile(input, data, size);
            static const std::vector<std::vector<std::string>> variants = {
                {"--of", "11"}, {"--of", "10"}, {"--of", "9"}, {"--of", "14"},
                {"--collapse", "2", "--of", "17"}, {"--expand", "1", "--of", "7"},
                {"--consensus", "0.5", "--of", "7"}, {"--wc", "1", "--verbose", "2", "--of", "13"}};
            std::vector<std::string> args = {"--if", "2", "-i", seed, "-a", input};
            const std::vector<std::string>& extra = variants[size % variants.size()];
            args.insert(args.end(), extra.begin(), extra.end());
            return args;
        }
        case 2: {
            const std::string commands = withoutAll(data, size);
            writeFile(folder / "commands", reinterpret_cast<const std::uint8_t*>(commands.data()), commands.size());
            return {"--root", folder.string(), "--commands", "commands", "-i", seed};
        }
        default: {
            std::vector<std::string> args = wordsOf(data, size);
            args.push_back("-i");
            args.push_back(seed);
            return args;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Workspace& w = workspace();
    std::vector<std::string> words = argumentsFor(data, size, w.folder);
    words.insert(words.begin(), "ribomorph");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    try {
        runRibomorph(static_cast<int>(words.size()), argv.data());
    } catch (const OrderlyExit&) {
    } catch (const std::bad_alloc&) {
        // the memory bound, or an allocation that failed: an orderly message
    } catch (const std::length_error&) {
    }
    std::cout.clear();
    std::cerr.clear();
    w.tidy();
    return 0;
}
