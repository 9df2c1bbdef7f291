// Test support: a message sink that keeps what a call says, in the order
// it says it, as the program would write it (each message with a line end;
// warnings and notes on standard error, progress on standard output).
#ifndef RIBOMORPH_TEST_HEARD_H
#define RIBOMORPH_TEST_HEARD_H

#include <string>
#include <string_view>
#include <vector>

#include "include/ribomorph/errors.h"

namespace testhelp {

class Heard : public ribomorph::Messages {
public:
    void warning(std::string_view text) override { add(warnings_, text); }
    void note(std::string_view text) override { add(notes_, text); }
    void progress(std::string_view text) override { output_ += std::string(text) + "\n"; }

    // What would go to standard error: warnings and notes in their order.
    const std::string& errors() const { return errors_; }
    // What would go to standard output: the progress messages.
    const std::string& output() const { return output_; }
    const std::vector<std::string>& warnings() const { return warnings_; }
    const std::vector<std::string>& notes() const { return notes_; }

private:
    void add(std::vector<std::string>& to, std::string_view text) {
        to.emplace_back(text);
        errors_ += std::string(text) + "\n";
    }

    std::vector<std::string> warnings_;
    std::vector<std::string> notes_;
    std::string errors_;
    std::string output_;
};

}  // namespace testhelp

#endif
