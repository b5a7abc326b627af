/*
 * Wraps the source file as it is opened, so that its reads and its reported size feed two counters
 * in the meter, which Part() divides. Opening another file clears both, so one meter follows one
 * file at a time.
 */
#include "read_meter.h"

#include <algorithm>

namespace t310 {

class ReadMeter::MeteredFile final : public SequentialFile {
 public:
  MeteredFile(ReadMeter& meter, std::unique_ptr<SequentialFile> file)
      : meter_(meter), file_(std::move(file)) {}

  IoStatus Read(char* buf, std::size_t n, std::size_t* got) override {
    const IoStatus s = file_->Read(buf, n, got);
    if (s.ok() && !rewound_) meter_.read_ += *got;
    return s;
  }
  IoStatus Rewind() override {
    rewound_ = true;
    return file_->Rewind();
  }
  IoStatus GetState(FileState* state) override {
    const IoStatus s = file_->GetState(state);
    // Only the first nonzero size is kept; a later size of the same file does not shift the scale.
    if (s.ok() && meter_.size_ == 0) meter_.size_ = state->size;
    return s;
  }

 private:
  ReadMeter& meter_;
  std::unique_ptr<SequentialFile> file_;
  bool rewound_ = false;
};

ReadMeter::ReadMeter(Env* target) : EnvWrapper(target != nullptr ? target : Env::Default()) {}

double ReadMeter::Part() const {
  const std::uint64_t size = size_;
  if (size == 0) return 0;
  // Capped for a file that grew: 1200 bytes read of 1000 gives 1, not 1.2.
  return std::min(1.0, static_cast<double>(read_) / static_cast<double>(size));
}

void ReadMeter::Reset() {
  size_ = 0;
  read_ = 0;
}

IoStatus ReadMeter::OpenForReading(Folder& folder, const std::string& name,
                                   std::unique_ptr<SequentialFile>* file) {
  Reset();
  std::unique_ptr<SequentialFile> opened;
  const IoStatus s = EnvWrapper::OpenForReading(folder, name, &opened);
  if (s.ok()) *file = std::make_unique<MeteredFile>(*this, std::move(opened));
  return s;
}

}  // namespace t310
