// The libFuzzer target of the library's public interface
// (include/ribomorph/ribomorph.h), called in a loop in one process: the
// fuzz input after its first two bytes is read as the input format the
// first byte names (or auto), record by record, and each structure read is
// written in the output the second byte names, cut to its nested pairs,
// compared with that, annotated and drawn; the same text is also read as an
// alignment, collapsed to its first row and expanded back. A failure must
// come as ribomorph::Error; anything else escaping (another exception, a
// crash, a sanitizer report, a leak) is a finding, and so is a call that
// ends the process.
#include <ribomorph/ribomorph.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The records read and the structures drawn are bounded, so that one input
// stays quick (a million in one process take well under an hour).
constexpr std::size_t kMostRecords = 8;
constexpr std::size_t kLongestDrawn = 500;

void useStructure(const ribomorph::Structure& s, const std::string& output, ribomorph::Messages& messages) {
    const auto attempt = [](auto&& call) {
        try {
            call();
        } catch (const ribomorph::Error&) {
        }
    };
    attempt([&] { ribomorph::write(s, output, messages); });
    attempt([&] {
        ribomorph::WriteOptions paged;
        paged.notation = "dotbracket";
        ribomorph::write(s, "bracket", messages, paged);
    });
    attempt([&] {
        const ribomorph::Structure flat = ribomorph::nested(s, messages);
        ribomorph::compare(flat, s, messages, s.pairs.size() % 2 == 1);
    });
    if (s.length <= kLongestDrawn) {
        attempt([&] { ribomorph::annotate(s, messages); });
        attempt([&] { ribomorph::draw(s, ribomorph::Drawing::arcs, messages); });
    }
}

void readRecords(const std::string& text, const ribomorph::ReadOptions& options, const std::string& output) {
    ribomorph::MessageList messages;
    try {
        ribomorph::RecordReader reader(text, messages, options);
        ribomorph::Structure s;
        for (std::size_t k = 0; k < kMostRecords; ++k) {
            try {
                if (!reader.next(s)) {
                    break;
                }
            } catch (const ribomorph::Error&) {
                continue;
            }
            useStructure(s, output, messages);
        }
    } catch (const ribomorph::Error&) {
    }
}

void readAsAlignment(const std::string& text) {
    ribomorph::MessageList messages;
    try {
        const ribomorph::Alignment alignment = ribomorph::readAlignment(text, messages);
        ribomorph::writeRows(alignment, "stockholm", messages);
        const ribomorph::Structure row = ribomorph::collapse(alignment, 0, messages);
        ribomorph::expand(row, alignment, 0, messages);
    } catch (const ribomorph::Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    static const std::vector<ribomorph::FormatInfo> inputs = ribomorph::inputFormats();
    static const std::vector<ribomorph::FormatInfo> outputs = ribomorph::outputFormats();
    ribomorph::ReadOptions options;
    const std::size_t input = data[0] % (inputs.size() + 1);
    options.format = input == inputs.size() ? "auto" : inputs[input].name;
    options.length = data[0] % 3 == 0 ? 0 : 50;
    const ribomorph::FormatInfo& written = outputs[data[1] % outputs.size()];
    const std::string output = written.name;
    // Read as the program reads for that output.
    options.keepCase = written.keepsCase;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    readRecords(text, options, output);
    readAsAlignment(text);
    return 0;
}
