// File-name utilities.
#include "FileName.h"

#include "StringTools.h"

// Edits path strings without touching the disk: joins a directory to a relative name, or cuts a
// path down to its bare name.
void addSlash(std::string& directory) {
    if (!directory.empty() && directory.back() != DIR_CHAR) {
        directory += DIR_CHAR;
    }
}

void addPathIfRelative(std::string& fileName, const std::string& directory) {
    // Names that start with '/' or '.' count as already placed.
    if (fileName.empty() || fileName[0] == DIR_CHAR || fileName[0] == '.') {
        return;
    }
    std::string dir = directory;
    // An empty directory stays empty, so the name does not become an absolute path.
    addSlash(dir);
    fileName = dir + fileName;
}

std::string fileNameBase(const std::string& fileName) {
    std::string result = fileName;
    std::size_t slash = result.rfind(DIR_CHAR);
    if (slash != std::string::npos) {
        result.erase(0, slash + 1);
    }
    // Searched after the directory is gone, so its dots do not count: a.b/seq.fa.gz gives seq.fa.
    std::size_t dot = result.rfind('.');
    if (dot != std::string::npos) {
        result.erase(dot);
    }
    return result;
}
