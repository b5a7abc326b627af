// Which files a batch runs: the names given, with every folder among them
// standing for the data files under it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "env.h"

namespace t310 {

// Whether a file's name ends in ".csv", in any case.
bool IsDataFileName(std::string_view path);

// One file a batch is to run, or a folder under a given one that could not
// be listed (the batch reports it as a failure in its place and goes on).
struct BatchItem {
  std::string Path;
  int ErrorCode = 0;  // nonzero: Path is a folder that could not be read
                      // (an IoErrorText() code)
};

enum class NamedFiles {
  AsGiven,    // a file named outright runs whatever its name (t310fix)
  DataFiles,  // only a named file whose name IsDataFileName() (a drop)
};

// The files args stand for, in the order of args. A folder stands for every
// regular file (or link to one) under it, recursively, whose name ends in
// ".csv" in any case, except corrected files (those the repair refuses by
// name: "FIXED" in the path below the named folder; the named folder's own
// path does not count, so that its files are refused with a word), which are
// left out without a word; links to folders under it are not followed (as
// find does), a folder named in args is, even through a link. A folder that
// cannot be listed is an item with its code, in its place. Paths are made
// with the platform's delimiter, none added after a named folder that ends
// in one. Within a folder, entries come in
// the byte order of their names, each subfolder's files where its name
// sorts, so that two runs over the same tree list the same. A name that is
// neither a folder nor, for DataFiles, a data file's name is passed on
// (AsGiven) or left out (DataFiles). env nullptr: Env::Default().
std::vector<BatchItem> CollectDataFiles(const std::vector<std::string>& args, NamedFiles named,
                                        Env* env = nullptr);

}  // namespace t310
