// The floating-point reader of the library (doubleFromChars) on every number
// form of tests/support/numberforms.h, built by each tool chain, so that the
// WebAssembly build's readings can be held to the native build's (which a
// unit test holds to std::from_chars). "number_forms list" writes the forms,
// one a line in hexadecimal; "number_forms read" reads such lines and writes
// for each the result (ok, invalid, range), the number of characters read and the bits of
// the value (12345 where an error left it).
#include <cstdint>
#include <system_error>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "support/numberforms.h"
#include "tools2/StringTools.h"

namespace {

int list() {
    for (const std::string& form : numberForms()) {
        for (const unsigned char c : form) {
            std::printf("%02x", c);
        }
        std::printf("\n");
    }
    return 0;
}

std::string decoded(const std::string& hex) {
    std::string text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        text.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return text;
}

int read() {
    for (std::string line; std::getline(std::cin, line);) {
        const std::string text = decoded(line);
        double value = 12345.0;
        const auto [end, error] = doubleFromChars(text.data(), text.data() + text.size(), value);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        const char* result = error == std::errc()                       ? "ok"
                             : error == std::errc::invalid_argument   ? "invalid"
                             : error == std::errc::result_out_of_range ? "range"
                                                                       : "other";
        std::printf("%s %td %016llx\n", result, end - text.data(), static_cast<unsigned long long>(bits));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode == "list") {
        return list();
    }
    if (mode == "read") {
        return read();
    }
    std::fprintf(stderr, "usage: number_forms list|read\n");
    return 2;
}
