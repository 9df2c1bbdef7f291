// File-name utilities: trailing slash, directory prefix for relative names,
// and the bare name without directory and last extension.
#ifndef RIBOMORPH_FILENAME_H
#define RIBOMORPH_FILENAME_H

#include <string>

void addSlash(std::string& directory);
void addPathIfRelative(std::string& fileName, const std::string& directory);
std::string fileNameBase(const std::string& fileName);

#endif
