#pragma once
// Where the game's content folder is when the command line names none: next to the
// program as installed (<prefix>/bin/ridgeback with <prefix>/share/ridgeback/content),
// then, for a program run from its build folder, the source tree it was built from. An
// installed copy never reaches back into the source tree.
#include <string>
#include <vector>

namespace rb {

// A folder holds the content when it has the scene build list.
bool holdsContent(const std::string& dir);

// The candidate folders in the order they are tried: the installed layout relative to
// baseDir (the program's folder), then sourceContent when baseDir lies inside buildDir.
std::vector<std::string> contentCandidates(const std::string& baseDir, const std::string& buildDir,
                                           const std::string& sourceContent);
// The first candidate that holds content; empty with an error naming each one otherwise.
std::string firstContent(const std::vector<std::string>& candidates, std::string& error);

// The first candidate for this program that holds content; empty with error naming every
// folder tried otherwise. A given folder (--content) is used as it is, or refused.
std::string locateContent(const std::string& given, std::string& error);

}  // namespace rb
