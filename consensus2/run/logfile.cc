// The log file: the checks before anything is appended, and the append.
#include "logfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "../../tools2/FileName.h"
#include "../../tools2/StringTools.h"

namespace {

std::string refusal(const std::string& shown, const char* reason) {
    const std::string name =
        shown.size() > QUOTED_WORD_LENGTH ? shown.substr(0, QUOTED_WORD_LENGTH) + "..." : shown;
    return "Log file \"" + name + "\" not written: " + reason;
}

}  // namespace

bool staysInsideFolder(const std::string& name) {
    if (name.empty() || name[0] == DIR_CHAR) {
        return false;
    }
    for (const std::string& part : getTokens(name, std::string(1, DIR_CHAR))) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

namespace {

// The path with every symbolic link resolved; empty when it does not exist.
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// Whether the open file is the one behind standard input, output or error.
bool isStandardStream(const struct stat& file) {
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat stream;
        if (::fstat(fd, &stream) == 0 && stream.st_dev == file.st_dev && stream.st_ino == file.st_ino) {
            return true;
        }
    }
    return false;
}

// Whether path, a name from a command file with the root in front, lies
// inside the root once every symbolic link on the way is resolved: the file
// itself when it exists, else the folder that would hold it.
bool resolvesInsideRoot(const std::string& path, const std::string& root) {
    const std::string top = resolved(root.empty() ? std::string(".") : root);
    if (top.empty()) {
        return false;
    }
    std::string real = resolved(path);
    if (real.empty()) {
        // A file still to be made: the folder that would hold it counts.
        const std::size_t slash = path.rfind(DIR_CHAR);
        real = resolved(slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1));
        if (real.empty()) {
            return false;
        }
    }
    return real == top || (real.size() > top.size() && real.compare(0, top.size(), top) == 0 &&
                           (top.back() == DIR_CHAR || real[top.size()] == DIR_CHAR));
}

}  // namespace

std::string pathFromCommandFile(const std::string& name, const std::string& root) {
    if (!staysInsideFolder(name) || !resolvesInsideRoot(root + name, root)) {
        return std::string();
    }
    return root + name;
}

std::string appendToLog(const std::string& name, const std::string& root, bool fromCommandFile,
                        const std::vector<std::string>& readFiles, const std::string& text) {
    const std::string& shown = name;
    std::string path = name;
    if (fromCommandFile) {
        path = pathFromCommandFile(name, root);
        if (path.empty()) {
            return refusal(shown, "a log named in a command file must stay inside the --root folder.");
        }
    } else {
        addPathIfRelative(path, root);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ELOOP) {
            return refusal(shown, "it is a symbolic link.");
        }
        if (errno == ENXIO) {
            return refusal(shown, "it is not a regular file.");
        }
        return std::string();  // cannot be opened: skipped without a word
    }
    struct stat log;
    if (::fstat(fd, &log) != 0 || !S_ISREG(log.st_mode)) {
        ::close(fd);
        return refusal(shown, "it is not a regular file.");
    }
    if (isStandardStream(log)) {
        ::close(fd);
        return refusal(shown, "it is a file this run reads or writes.");
    }
    for (const std::string& name : readFiles) {
        struct stat read;
        if (!name.empty() && ::stat(name.c_str(), &read) == 0 && read.st_dev == log.st_dev &&
            read.st_ino == log.st_ino) {
            ::close(fd);
            return refusal(shown, "it is a file this run reads.");
        }
    }
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    ::close(fd);
    return std::string();
}
