// Runs the examples of the README as they stand: every "$ " line of a plain
// fenced block is a shell command run in a scratch folder that sees the
// project's examples/, tests/ and a build/ribomorph that is the program
// under test; the lines after it are its expected output (standard output,
// then standard error), where a line "..." ends the part compared. "$ echo
// $?" shows the exit code of the command before it. The commands in the
// inline code of the task table run too and must succeed.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/realdata.h"

namespace fs = std::filesystem;

namespace {

struct Command {
    std::string line;                  // as typed after "$ ", continuations joined
    std::vector<std::string> expected;  // the output lines shown after it
    bool elided = false;               // the output shown ends with "..."
    int readmeLine = 0;
};

std::vector<std::string> readmeLines() {
    std::ifstream in(fs::path(RIBOMORPH_SOURCE_DIR) / "README.md");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// The commands of the plain fenced blocks (``` without a language: the
// quick-start blocks are ```sh and build the project).
std::vector<Command> blockCommands(const std::vector<std::string>& lines) {
    std::vector<Command> commands;
    bool inBlock = false;
    bool plain = false;
    bool afterEllipsis = false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (line.rfind("```", 0) == 0) {
            plain = !inBlock && line == "```";
            inBlock = !inBlock;
            continue;
        }
        if (!inBlock || !plain) {
            continue;
        }
        if (line.rfind("$ ", 0) == 0) {
            Command command;
            command.readmeLine = static_cast<int>(k + 1);
            command.line = line.substr(2);
            while (!command.line.empty() && command.line.back() == '\\' && k + 1 < lines.size()) {
                command.line.pop_back();
                command.line += lines[++k];
            }
            commands.push_back(command);
            afterEllipsis = false;
        } else if (!commands.empty() && !afterEllipsis) {
            if (line == "...") {
                commands.back().elided = true;
                afterEllipsis = true;
            } else {
                commands.back().expected.push_back(line);
            }
        }
    }
    return commands;
}

// The inline commands of the task table: `ribomorph ...` without a pipe.
std::vector<Command> tableCommands(const std::vector<std::string>& lines) {
    std::vector<Command> commands;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (line.rfind("| ", 0) != 0) {
            continue;
        }
        std::size_t at = 0;
        while ((at = line.find("`ribomorph ", at)) != std::string::npos) {
            const std::size_t end = line.find('`', at + 1);
            if (end == std::string::npos) {
                break;
            }
            const std::string code = line.substr(at + 1, end - at - 1);
            at = end + 1;
            if (code.find('|') != std::string::npos || code.find("\\|") != std::string::npos) {
                continue;
            }
            Command command;
            command.line = "./build/" + code;
            command.readmeLine = static_cast<int>(k + 1);
            command.elided = true;
            commands.push_back(command);
        }
    }
    return commands;
}

// A scratch folder with the project's example and test files and the
// program under test as build/ribomorph; doc/ is empty, for the pictures.
fs::path scratchProject() {
    const fs::path folder = makeTempFolder("ribomorph-readme");
    const fs::path source(RIBOMORPH_SOURCE_DIR);
    fs::create_directory_symlink(source / "examples", folder / "examples");
    fs::create_directory_symlink(source / "tests", folder / "tests");
    fs::create_directory(folder / "build");
    fs::create_symlink(fs::absolute(RIBOMORPH_BINARY), folder / "build" / "ribomorph");
    fs::create_directory(folder / "doc");
    return folder;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// The programs other than ribomorph that a command runs, with the Debian
// package that brings each.
struct Tool {
    const char* program;
    const char* package;
};
constexpr Tool kTools[] = {{"cmbuild", "infernal"}, {"chromium", "chromium"}};

void runCommands(const std::vector<Command>& commands) {
    const fs::path folder = scratchProject();
    int lastExit = 0;
    for (const Command& command : commands) {
        SCOPED_TRACE("README line " + std::to_string(command.readmeLine) + ": " + command.line);
        bool missing = false;
        for (const Tool& tool : kTools) {
            if (command.line.rfind(std::string(tool.program) + " ", 0) == 0 &&
                realdata::requireTool(tool.program, tool.package).empty()) {
                missing = true;
            }
        }
        if (missing) {
            return;
        }
        // What another program prints is its own: only its success counts.
        const bool otherProgram = std::any_of(std::begin(kTools), std::end(kTools), [&](const Tool& tool) {
            return command.line.rfind(std::string(tool.program) + " ", 0) == 0;
        });
        std::string out;
        if (command.line == "echo $?") {
            out = std::to_string(lastExit) + "\n";
        } else {
            const RunResult run = runProgram("/bin/bash", {"-c", command.line}, folder);
            out = run.out + run.err;
            lastExit = run.exitCode;
        }
        const std::vector<std::string> actual = splitLines(out);
        if (otherProgram) {
            EXPECT_EQ(lastExit, 0) << out;
        } else if (command.elided) {
            ASSERT_GE(actual.size(), command.expected.size()) << out;
            const std::vector<std::string> head(actual.begin(),
                                                actual.begin() + static_cast<long>(command.expected.size()));
            EXPECT_EQ(head, command.expected);
            EXPECT_EQ(lastExit, 0) << out;
        } else {
            EXPECT_EQ(actual, command.expected);
        }
    }
    fs::remove_all(folder);
}

TEST(ReadmeExamples, BlocksShowWhatTheCommandsWrite) {
    const std::vector<Command> commands = blockCommands(readmeLines());
    ASSERT_GE(commands.size(), 10u);
    runCommands(commands);
}

TEST(ReadmeExamples, TaskTableCommandsSucceed) {
    const std::vector<Command> commands = tableCommands(readmeLines());
    ASSERT_GE(commands.size(), 5u);
    runCommands(commands);
}

// Every file an example names lies in the repository, but for the one that
// shows the message for a missing file.
TEST(ReadmeExamples, NameOnlyFilesOfTheRepository) {
    const fs::path source(RIBOMORPH_SOURCE_DIR);
    for (const std::vector<Command>& commands :
         {blockCommands(readmeLines()), tableCommands(readmeLines())}) {
        for (const Command& command : commands) {
            // An example of the message for a missing file names one on purpose.
            const bool showsMissing = std::any_of(command.expected.begin(), command.expected.end(),
                                                  [](const std::string& line) {
                                                      return line.find("\": no such file") != std::string::npos;
                                                  });
            if (showsMissing) {
                continue;
            }
            std::istringstream words(command.line);
            std::string word;
            std::string previous;
            while (words >> word) {
                if (previous == "-i" || previous == "-a") {
                    EXPECT_TRUE(word == "-" || fs::exists(source / word))
                        << "README line " << command.readmeLine << " names " << word;
                }
                previous = word;
            }
        }
    }
}

}  // namespace
