// Runs of ribomorph whose surroundings a command-line case cannot set up:
// standard output on a full device or on a pipe whose reader is gone, a log
// name that is a symbolic link or a FIFO, an alignment from a FIFO, and
// --all with files that cannot grow, TMPDIR and a run ended alone, and a
// run held to a small address space.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstring>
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
    // This names the matrix file but does not make it. A caller that asks for id 8 must first have
    // stored the output of id 3 under this same name in the same folder.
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

// An alignment file read in passes that is replaced between its first
// reading and the next (the structure comes from a FIFO, opened only after
// the first reading) is refused, not read as the names of one file and the
// rows of another.
TEST(StreamedAlignment, AFileReplacedBetweenReadingsIsRefused) {
    struct Layout {
        const char* name;
        std::string before;
        std::string after;  // every line as long as before
    };
    const std::vector<Layout> layouts = {
        {"aligned FASTA", ">a\nGGGAAACCC\n>b\nGGGAAUCCC\n", ">b\nGGGCAACCC\n>a\nGGGAAUCCC\n"},
        {"Stockholm", "# STOCKHOLM 1.0\na GGGAAACCC\nb GGGAAUCCC\n//\n",
         "# STOCKHOLM 1.0\nb GGGCAACCC\na GGGAAUCCC\n//\n"},
    };
    const std::vector<const char*> changes = {"renamed over", "symbolic link swapped", "rewritten in place"};
    for (const Layout& layout : layouts) {
        for (const std::string change : changes) {
            SCOPED_TRACE(std::string(layout.name) + ", " + change);
            const TempFolder folder("ribomorph-io");
            const fs::path dir = folder.path();
            std::ofstream(dir / "one") << layout.before;
            if (change == "symbolic link swapped") {
                fs::create_symlink("one", dir / "aln");
            } else {
                fs::rename(dir / "one", dir / "aln");
            }
            ASSERT_EQ(mkfifo((dir / "s.fifo").c_str(), 0600), 0);
            const pid_t writer = fork();
            ASSERT_GE(writer, 0);
            if (writer == 0) {
                // Opening the FIFO waits for the run: the first reading is done.
                std::ofstream structure(dir / "s.fifo");
                if (change == "rewritten in place") {
                    std::ofstream(dir / "aln") << layout.after;
                } else {
                    std::ofstream(dir / "two") << layout.after;
                    if (change == "symbolic link swapped") {
                        fs::create_symlink("two", dir / "link");
                        fs::rename(dir / "link", dir / "aln");
                    } else {
                        fs::rename(dir / "two", dir / "aln");
                    }
                }
                structure << "(((...)))\n";
                structure.close();
                _exit(0);
            }
            const RunResult r =
                runProgram(RIBOMORPH_BINARY, {"--if", "2", "-i", "s.fifo", "-a", "aln", "--of", "9"}, dir);
            int status = 0;
            waitpid(writer, &status, 0);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, "The alignment file aln changed while it was read.\n");
        }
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

namespace {

// A folding record of n unpaired positions, which id 7 writes as n dashes
// and a line end.
std::string unpairedRecord(const std::string& name, std::size_t n) {
    return ">" + name + "\n" + std::string(n, 'A') + "\n" + std::string(n, '.') + "\n";
}

// In the program's process: files it writes grow to at most limit bytes (a
// write past it fails with EFBIG instead of raising SIGXFSZ), and TMPDIR is
// set (when tmpdir is not null).
std::function<void()> limits(rlim_t limit, const char* tmpdir) {
    return [limit, tmpdir] {
        if (limit > 0) {
            const struct rlimit bound = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &bound);
            signal(SIGXFSZ, SIG_IGN);
        }
        if (tmpdir != nullptr) {
            setenv("TMPDIR", tmpdir, 1);
        }
    };
}

}  // namespace

// A record's output beyond 4 MiB waits in a temporary file in TMPDIR; when
// it cannot be held whole (the last gathered write or an earlier one fails,
// there is no folder), the record fails with a message, and the others go
// on.
TEST(AllRecords, AnOutputThatCannotBeHeldFailsItsRecord) {
    const TempFolder folder("ribomorph-io");
    const std::string here = folder.path().string();
    const std::string missing = here + "/missing";
    const std::string cannotWrite = "Record 2: Cannot hold the output of the record: writing its temporary file in \"" +
                                    here + "\" failed: File too large.\n1 of 3 records failed.\n";
    struct Case {
        const char* name;
        std::size_t big;  // positions of record 2
        rlim_t limit;     // on the size of every file the run writes (0: none)
        std::string tmpdir;
        int exitCode;
        std::string err;
    };
    const std::vector<Case> cases = {
        // every byte but the last line end reaches the file
        {"only the last gathered write fails", (4u << 20) + (600u << 10), (4u << 20) + (600u << 10), here, 1,
         cannotWrite},
        {"an earlier write fails", 8u << 20, 5u << 20, here, 1, cannotWrite},
        {"TMPDIR names no folder", 6u << 20, 0, missing, 1,
         "Record 2: Cannot hold the output of the record: no temporary file in \"" + missing +
             "\": No such file or directory.\n1 of 3 records failed.\n"},
        {"TMPDIR has room", 6u << 20, 0, here, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(folder.path() / "r.fold") << unpairedRecord("small", 3) << unpairedRecord("big", c.big)
                                                << unpairedRecord("last", 4);
        const RunResult r = runProgram(RIBOMORPH_BINARY, {"--if", "8", "-i", "r.fold", "--all", "--of", "7"},
                                       folder.path(), OutputTo::file, {}, limits(c.limit, c.tmpdir.c_str()));
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.err);
        const std::string whole = "---\n" + (c.exitCode == 0 ? std::string(c.big, '-') + "\n" : "") + "----\n";
        EXPECT_TRUE(r.out == whole) << "output of " << r.out.size() << " bytes";
    }
}

// A write to standard output that fails under --all names the first record
// that the output does not hold whole, and says how many were not
// converted.
TEST(AllRecords, AFailedWriteNamesTheRecordAndCountsTheRest) {
    const TempFolder folder("ribomorph-io");
    std::string good;
    std::string withFailure;
    for (int k = 1; k <= 5; ++k) {
        good += unpairedRecord("r" + std::to_string(k), 1000);
        withFailure += k == 2 ? ">bad\nGGGAAACCC\n((....)))\n" : unpairedRecord("r" + std::to_string(k), 1000);
    }
    // More than the first reading of the input holds: the records after it
    // are not counted.
    std::string many;
    for (int k = 1; k <= 3000; ++k) {
        many += unpairedRecord("m" + std::to_string(k), 1000);
    }
    struct Case {
        const char* name;
        const std::string& records;
        OutputTo to;
        rlim_t limit;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"full device", good, OutputTo::deviceFull, 0,
         "Record 1: Error writing the output: No space left on device\n5 of 5 records were not converted.\n"},
        {"file limit inside record 3", good, OutputTo::file, 2500,
         "Record 3: Error writing the output: File too large\n3 of 5 records were not converted.\n"},
        {"file limit inside record 4, record 2 failed", withFailure, OutputTo::file, 2500,
         "Record 2: Illegal secondary structure!\nRecord 4: Error writing the output: File too large\n"
         "1 of 5 records failed, and 2 were not converted.\n"},
        {"file limit inside record 3 of an input read in parts", many, OutputTo::file, 2500,
         "Record 3: Error writing the output: File too large\nRecord 3 and every record after it were not "
         "converted.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(folder.path() / "r.fold") << c.records;
        const RunResult r = runProgram(RIBOMORPH_BINARY, {"--if", "8", "-i", "r.fold", "--all", "--of", "7"},
                                       folder.path(), c.to, {}, limits(c.limit, nullptr));
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
        if (c.to == OutputTo::file) {
            EXPECT_EQ(r.out.size(), c.limit);
        }
    }
}

namespace {

// The children of a process, from /proc.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    pid_t child = 0;
    while (in >> child) {
        children.push_back(child);
    }
    return children;
}

// Waits up to the seconds for the process (a child of this one) to end;
// its wait status, or -1 when it has not ended.
int waitAtMost(pid_t pid, double seconds) {
    for (int k = 0; k < seconds * 100; ++k) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return status;
        }
        usleep(10000);
    }
    return -1;
}

}  // namespace

// The records of --all are converted in the run's own process: while a
// record waits (here on a FIFO as the record's --matrix file, opened for
// writing only once the record opens it for reading) the run has no child,
// and ending the run alone (not its process group) leaves nothing behind.
TEST(AllRecords, RecordsRunInTheRunsOwnProcess) {
    const TempFolder folder("ribomorph-io");
    std::ofstream(folder.path() / "r.fold") << unpairedRecord("a", 3) << unpairedRecord("b", 3);
    const std::filesystem::path fifo = folder.path() / "m.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A process left without its parent would come to this one.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t run = fork();
        ASSERT_GE(run, 0);
        if (run == 0) {
            if (chdir(folder.path().c_str()) != 0) {
                _exit(127);
            }
            execl(RIBOMORPH_BINARY, RIBOMORPH_BINARY, "--if", "8", "-i", "r.fold", "--all", "--of", "8", "--matrix",
                  "m.fifo", static_cast<char*>(nullptr));
            _exit(127);
        }
        int writer = -1;
        for (int k = 0; k < 1000 && writer < 0; ++k) {
            usleep(10000);
            writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        }
        ASSERT_GE(writer, 0) << "the record never opened its matrix file";
        EXPECT_TRUE(childrenOf(run).empty());
        kill(run, signal);
        EXPECT_NE(waitAtMost(run, 10), -1);
        close(writer);
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a process outlived the run";
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// A CT header's count is only a promise: one row under a count of billions
// is refused as a table shorter than its header, without taking the memory
// the count would need first (here the run has 256 MiB of address space;
// AddressSanitizer needs more, so its build runs without the bound).
TEST(HeaderCount, ACtCountOfBillionsTakesNoMemoryBeforeItsRows) {
    const TempFolder folder("ribomorph-io");
    std::ofstream(folder.path() / "big.ct") << "3709551615 big\n    1 G     0     2     0     1\n";
    std::function<void()> bound;
#if !defined(__SANITIZE_ADDRESS__)
    bound = [] {
        const struct rlimit space = {256u << 20, 256u << 20};
        setrlimit(RLIMIT_AS, &space);
    };
#endif
    const RunResult run = runProgram(RIBOMORPH_BINARY, {"--if", "4", "-i", "big.ct", "--of", "4"}, folder.path(),
                                     OutputTo::file, {}, bound);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("An assertion was not fullfilled."), std::string::npos) << run.err;
}
