// Runs of ribomorph whose surroundings a command-line case cannot set up:
// standard output on a full device or on a pipe whose reader is gone, a log
// name that is a symbolic link or a FIFO, and an alignment from a FIFO.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"

namespace fs = std::filesystem;

namespace {

const std::string kExamples = std::string(RIBOMORPH_SOURCE_DIR) + "/examples/";


// The tRNA consensus with its alignment gives a result for every output id;
// id 8 also needs a matrix, made from the structure by id 3.
std::vector<std::string> argsForOutput(int id, const fs::path& folder) {
    std::vector<std::string> args = {"--if", "2", "-i", kExamples + "tRNA.bracket", "-a", kExamples + "tRNA.afa",
                                     "--of", std::to_string(id)};
    if (id == 4 || id == 17) {
        // one molecule: the structure goes to the first row's positions
        args.push_back("--collapse");
        args.push_back("1");
    }
    if (id == 8) {
        args.push_back("--matrix");
        args.push_back((folder / "pairs.matrix").string());
    }
    return args;
}

TEST(UnwritableOutput, EveryOutputIdEndsWithExitOneAndAMessage) {
    const TempFolder folder("ribomorph-io");
    {
        RunResult matrix = runProgram(RIBOMORPH_BINARY, argsForOutput(3, folder.path()), folder.path());
        ASSERT_EQ(matrix.exitCode, 0);
        std::ofstream(folder.path() / "pairs.matrix") << matrix.out;
    }
    struct Target {
        OutputTo to;
        const char* message;
    };
    const std::vector<Target> targets = {
        {OutputTo::deviceFull, "Error writing the output: No space left on device\n"},
        {OutputTo::closedPipe, "Error writing the output: Broken pipe\n"},
    };
    for (int id = 1; id <= 18; ++id) {
        SCOPED_TRACE("output id " + std::to_string(id));
        const std::vector<std::string> args = argsForOutput(id, folder.path());
        RunResult written = runProgram(RIBOMORPH_BINARY, args, folder.path());
        ASSERT_EQ(written.exitCode, 0) << written.err;
        ASSERT_FALSE(written.out.empty());
        for (const Target& target : targets) {
            RunResult r = runProgram(RIBOMORPH_BINARY, args, folder.path(), target.to);
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, target.message);
        }
    }
}

TEST(UnwritableOutput, UsageTextToAFullDevice) {
    const TempFolder folder("ribomorph-io");
    RunResult r = runProgram(RIBOMORPH_BINARY, {}, folder.path(), OutputTo::deviceFull);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Error writing the output: No space left on device\n");
}

TEST(UnwritableOutput, DefaultSigpipeStillEndsTheRun) {
    // Without SIGPIPE ignored, the usual end of a writer whose reader left.
    const TempFolder folder("ribomorph-io");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(ends[1], 1);
        signal(SIGPIPE, SIG_DFL);
        execl(RIBOMORPH_BINARY, RIBOMORPH_BINARY, "--help", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
}

TEST(RefusedLog, LinksAndFifosAreNotWritten) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> setUp;
        const char* message;
        std::function<void(const fs::path&)> check;
    };
    const std::vector<Case> cases = {
        {"symbolic link to a file",
         [](const fs::path& d) {
             std::ofstream(d / "target.txt") << "kept\n";
             fs::create_symlink("target.txt", d / "run.log");
         },
         "Log file \"run.log\" not written: it is a symbolic link.\n",
         [](const fs::path& d) {
             std::string content;
             ASSERT_TRUE(readWholeFile(d / "target.txt", content));
             EXPECT_EQ(content, "kept\n");
         }},
        {"dangling symbolic link",
         [](const fs::path& d) { fs::create_symlink("created.txt", d / "run.log"); },
         "Log file \"run.log\" not written: it is a symbolic link.\n",
         [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "created.txt")); }},
        {"FIFO without a reader",
         [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "run.log").c_str(), 0600), 0); },
         "Log file \"run.log\" not written: it is not a regular file.\n", [](const fs::path&) {}},
        {"folder",
         [](const fs::path& d) { fs::create_directory(d / "run.log"); },
         "", [](const fs::path& d) { EXPECT_TRUE(fs::is_empty(d / "run.log")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder("ribomorph-io");
        std::ofstream(folder.path() / "r.txt") << " 1 )\t2\t9\t3\t0\n";
        c.setUp(folder.path());
        RunResult r = runProgram(RIBOMORPH_BINARY, {"--log", "run.log", "-i", "r.txt", "--length", "10", "--of", "7"},
                                 folder.path());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "-(((--)))-\n");
        EXPECT_EQ(r.err, c.message);
        c.check(folder.path());
    }
}

// The log is never the file behind standard input or output, whatever
// name leads to it.
TEST(RefusedLog, StandardStreamsAreNotTheLog) {
    const TempFolder folder("ribomorph-io");
    const std::string input = " 1 )\t2\t9\t3\t0\n";
    std::ofstream(folder.path() / "r.txt") << input;
    const std::string program = RIBOMORPH_BINARY;
    const std::string refused = "Log file \"r.txt\" not written: it is a file this run reads or writes.\n";
    {
        SCOPED_TRACE("standard input");
        const RunResult r = runProgram(
            "/bin/bash", {"-c", program + " -i - --length 10 --of 7 --log r.txt < r.txt"}, folder.path());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "-(((--)))-\n");
        EXPECT_EQ(r.err, refused);
        std::string content;
        ASSERT_TRUE(readWholeFile(folder.path() / "r.txt", content));
        EXPECT_EQ(content, input);
    }
    {
        SCOPED_TRACE("standard output, through a second name");
        fs::create_symlink("out.txt", folder.path() / "link.txt");
        const RunResult r = runProgram(
            "/bin/bash", {"-c", program + " -i r.txt --length 10 --of 7 --log out.txt > link.txt"}, folder.path());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "Log file \"out.txt\" not written: it is a file this run reads or writes.\n");
        std::string content;
        ASSERT_TRUE(readWholeFile(folder.path() / "out.txt", content));
        EXPECT_EQ(content, "-(((--)))-\n");
    }
}

// A command file names files inside the root only, symbolic links of
// folders on the way resolved.
TEST(CommandFileRoot, FolderLinksLeadingOutAreRefused) {
    const TempFolder folder("ribomorph-io");
    const fs::path root = folder.path() / "root";
    const fs::path outside = folder.path() / "outside";
    fs::create_directory(root);
    fs::create_directory(outside);
    fs::create_directory_symlink(outside, root / "out");
    std::ofstream(root / "r.txt") << " 1 )\t2\t9\t3\t0\n";
    std::ofstream(outside / "secret.txt") << "1 2\n3 4\n";
    {
        SCOPED_TRACE("log");
        std::ofstream(root / "cmd") << "--log out/run.log\n";
        const RunResult r = runProgram(RIBOMORPH_BINARY,
                                       {"--root", root.string(), "--commands", "cmd", "-i", "r.txt", "--length",
                                        "10", "--of", "7"},
                                       root);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "-(((--)))-\n");
        EXPECT_EQ(r.err, "Log file \"out/run.log\" not written: a log named in a command file must stay inside "
                         "the --root folder.\n");
        EXPECT_FALSE(fs::exists(outside / "run.log"));
    }
    {
        SCOPED_TRACE("matrix");
        std::ofstream(root / "cmd") << "--matrix out/secret.txt\n";
        const RunResult r = runProgram(RIBOMORPH_BINARY,
                                       {"--root", root.string(), "--commands", "cmd", "-i", "r.txt", "--length",
                                        "10", "--of", "8"},
                                       root);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "The matrix file named in the command file must stay inside the --root folder.\n");
    }
    {
        SCOPED_TRACE("a log inside the root is written");
        fs::create_directory(root / "logs");
        std::ofstream(root / "cmd") << "--log logs/run.log\n";
        const RunResult r = runProgram(RIBOMORPH_BINARY,
                                       {"--root", root.string(), "--commands", "cmd", "-i", "r.txt", "--length",
                                        "10", "--of", "7"},
                                       root);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(fs::exists(root / "logs" / "run.log"));
    }
}

TEST(AlignmentFromAPipe, ConvertsAsFromTheFileItCarries) {
    // An alignment file is read twice for these outputs when it is a
    // regular file; a FIFO (as a process substitution gives) is read once
    // and held, with the same result.
    const TempFolder folder("ribomorph-io");
    const fs::path fifo = folder.path() / "alignment.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string alignment;
    ASSERT_TRUE(readWholeFile(kExamples + "tRNA.afa", alignment));
    for (const char* output : {"9", "10", "11", "13", "14"}) {
        SCOPED_TRACE(output);
        const std::vector<std::string> fromFile = {"--if", "2", "-i", kExamples + "tRNA.bracket", "-a",
                                                   kExamples + "tRNA.afa", "--of", output};
        std::vector<std::string> fromFifo = fromFile;
        fromFifo[5] = fifo.string();
        const RunResult expected = runProgram(RIBOMORPH_BINARY, fromFile, folder.path());
        ASSERT_EQ(expected.exitCode, 0);
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            std::ofstream(fifo) << alignment;
            _exit(0);
        }
        const RunResult result = runProgram(RIBOMORPH_BINARY, fromFifo, folder.path());
        int status = 0;
        waitpid(writer, &status, 0);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, expected.out);
        EXPECT_EQ(result.err, expected.err);
    }
}

}  // namespace

// With --all a record's output of several MiB passes through a temporary
// file rather than the parent's memory, whole and in the records' order.
TEST(AllRecords, LargeOutputsPassWholeAndInOrder) {
    const TempFolder folder("ribomorph-io");
    const std::size_t half = 3u << 20;
    const std::string big = std::string(half, '(') + std::string(half, ')');
    std::ofstream(folder.path() / "r.bracket") << ">big\n" << big << "\n>small\n((..))\n>late\n" << big << "\n";
    const RunResult r =
        runProgram(RIBOMORPH_BINARY, {"--if", "2", "-i", "r.bracket", "--all", "--of", "7"}, folder.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == big + "\n((--))\n" + big + "\n") << "output of " << r.out.size() << " bytes";
}
