// How much of its source a run has read: the file access of the window's
// engine passes through it, and the progress display asks it for the part
// of the file in hand. It counts the bytes of the first read of the source
// against the size the run found at its start; the second read, which
// checks the source, is not counted again. It makes no I/O call of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "env.h"

namespace t310 {

class ReadMeter : public EnvWrapper {
 public:
  // target must outlive the meter; nullptr is Env::Default().
  explicit ReadMeter(Env* target);

  // The part of the source last opened that has been read: 0 to 1, 0 until
  // its size is known.
  double Part() const;
  // Nothing read of nothing: a new file is about to be opened.
  void Reset();

  IoStatus OpenForReading(Folder& folder, const std::string& name,
                          std::unique_ptr<SequentialFile>* file) override;

 private:
  class MeteredFile;

  // Read on the engine's thread, asked on the window's (the same one
  // today); atomics keep that true if they ever part.
  std::atomic<std::uint64_t> size_{0};
  std::atomic<std::uint64_t> read_{0};
};

}  // namespace t310
