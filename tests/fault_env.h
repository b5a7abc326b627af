// An Env that numbers every I/O call of a run and can fail any one of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "env.h"

namespace t310::test {

// The I/O calls of a run, in the order the run makes them. Stat is a look at
// the open source's state; FileState one at what is at a name in the folder;
// Rewind goes back to the source's start for its second read.
enum class IoOp {
  OpenFolder,
  Open,
  Stat,
  Read,
  Rewind,
  FileState,
  Create,
  Append,
  Sync,
  Close,
  Replace,
  SyncFolder,
  Remove
};

inline const char* IoOpName(IoOp op) {
  static const char* const names[] = {"open folder", "open",        "stat",   "read", "rewind",
                                      "file state",  "create",      "append", "sync", "close",
                                      "replace",     "sync folder", "remove"};
  return names[static_cast<int>(op)];
}

struct IoPoint {
  IoOp op;
  // Read: the source bytes handed out before this read (by every read of the
  // file, the second read after a rewind included). Append: the bytes
  // appended to the corrected file before this call.
  std::uint64_t offset = 0;
  std::size_t size = 0;  // Read: bytes handed out; Append: bytes asked for
};

// Numbers every I/O call of a run (counting from 1) and fails the one chosen
// with FailAt(), by its number or by its number among the calls of its kind;
// all others go to the target. Reads hand out at most
// readChunk bytes, so that a small source takes many reads. A failed call
// does nothing: a failed read hands out no bytes, a failed create makes no
// file, a failed append writes nothing, a failed rename moves nothing; a
// failed close still closes, as close(2) does; a failed look at a state finds
// nothing.
class CountingEnv : public EnvWrapper {
 public:
  explicit CountingEnv(std::size_t readChunk = 16, Env* target = Env::Default())
      : EnvWrapper(target), readChunk_(readChunk) {}

  void FailAt(int point, int code) {
    failAt_ = point;
    code_ = code;
  }

  // Fails the call numbered nth (from 1) among the calls of kind op instead.
  void FailAt(IoOp op, int nth, int code) {
    failOp_ = op;
    failAt_ = nth;
    code_ = code;
  }

  // Fails every removal with code, besides the point chosen with FailAt().
  void FailRemovals(int code) { removeCode_ = code; }

  // Called after every call that succeeded, with its point; tests use it to
  // change the file system in the middle of a run.
  std::function<void(const IoPoint&)> after;

  const std::vector<IoPoint>& points() const { return points_; }
  // The number of the point that was failed, 0 while none was.
  int failedPoint() const { return failed_; }
  // The points of one kind.
  long Count(IoOp op) const {
    return std::count_if(points_.begin(), points_.end(),
                         [op](const IoPoint& p) { return p.op == op; });
  }
  // The number of the last point of kind op, 0 when there is none.
  int LastPoint(IoOp op) const {
    for (std::size_t i = points_.size(); i > 0; --i) {
      if (points_[i - 1].op == op) return static_cast<int>(i);
    }
    return 0;
  }

  IoStatus OpenFolder(const std::string& path, std::unique_ptr<Folder>* folder) override {
    if (IoStatus s = Enter({IoOp::OpenFolder}); !s.ok()) return s;
    IoStatus s = EnvWrapper::OpenFolder(path, folder);
    if (s.ok()) Done();
    return s;
  }

  IoStatus OpenForReading(Folder& folder, const std::string& name,
                          std::unique_ptr<SequentialFile>* file) override {
    if (IoStatus s = Enter({IoOp::Open}); !s.ok()) return s;
    std::unique_ptr<SequentialFile> real;
    IoStatus s = folder.OpenForReading(name, &real);
    if (s.ok()) {
      *file = std::make_unique<Reader>(this, std::move(real));
      Done();
    }
    return s;
  }

  IoStatus GetFileState(Folder& folder, const std::string& name, FileState* state) override {
    if (IoStatus s = Enter({IoOp::FileState}); !s.ok()) return s;
    IoStatus s = folder.GetFileState(name, state);
    if (s.ok()) Done();
    return s;
  }

  IoStatus CreateTemporary(Folder& folder, const std::string& finalName, unsigned permissions,
                           std::string* tempName, std::unique_ptr<WritableFile>* file) override {
    if (IoStatus s = Enter({IoOp::Create}); !s.ok()) return s;
    std::unique_ptr<WritableFile> real;
    IoStatus s = folder.CreateTemporary(finalName, permissions, tempName, &real);
    if (s.ok()) {
      *file = std::make_unique<Writer>(this, std::move(real));
      Done();
    }
    return s;
  }

  IoStatus MoveOver(Folder& folder, const std::string& from, const std::string& to) override {
    if (IoStatus s = Enter({IoOp::Replace}); !s.ok()) return s;
    IoStatus s = folder.MoveOver(from, to);
    if (s.ok()) Done();
    return s;
  }

  IoStatus SyncFolder(Folder& folder) override {
    if (IoStatus s = Enter({IoOp::SyncFolder}); !s.ok()) return s;
    IoStatus s = folder.Sync();
    if (s.ok()) Done();
    return s;
  }

  IoStatus RemoveFile(Folder& folder, const std::string& name) override {
    if (IoStatus s = Enter({IoOp::Remove}); !s.ok()) return s;
    if (removeCode_ != 0) return IoStatus{removeCode_};
    IoStatus s = folder.RemoveFile(name);
    if (s.ok()) Done();
    return s;
  }

 private:
  struct Reader : SequentialFile {
    Reader(CountingEnv* env, std::unique_ptr<SequentialFile> real)
        : env(env), real(std::move(real)) {}
    IoStatus Read(char* buf, std::size_t n, std::size_t* got) override {
      *got = 0;
      if (IoStatus s = env->Enter({IoOp::Read, handedOut}); !s.ok()) return s;
      IoStatus s = real->Read(buf, std::min(n, env->readChunk_), got);
      if (s.ok()) {
        handedOut += *got;
        env->points_.back().size = *got;
        env->Done();
      }
      return s;
    }
    IoStatus Rewind() override {
      if (IoStatus s = env->Enter({IoOp::Rewind, handedOut}); !s.ok()) return s;
      IoStatus s = real->Rewind();
      if (s.ok()) env->Done();
      return s;
    }
    IoStatus GetState(FileState* state) override {
      if (IoStatus s = env->Enter({IoOp::Stat, handedOut}); !s.ok()) return s;
      IoStatus s = real->GetState(state);
      if (s.ok()) env->Done();
      return s;
    }
    CountingEnv* env;
    std::unique_ptr<SequentialFile> real;
    std::uint64_t handedOut = 0;
  };

  struct Writer : WritableFile {
    Writer(CountingEnv* env, std::unique_ptr<WritableFile> real)
        : env(env), real(std::move(real)) {}
    IoStatus Append(std::string_view data) override {
      if (IoStatus s = env->Enter({IoOp::Append, appended, data.size()}); !s.ok()) return s;
      IoStatus s = real->Append(data);
      if (s.ok()) {
        appended += data.size();
        env->Done();
      }
      return s;
    }
    IoStatus Sync() override {
      if (IoStatus s = env->Enter({IoOp::Sync}); !s.ok()) return s;
      IoStatus s = real->Sync();
      if (s.ok()) env->Done();
      return s;
    }
    IoStatus Close() override {
      IoStatus injected = env->Enter({IoOp::Close});
      IoStatus s = real->Close();
      if (!injected.ok()) return injected;
      if (s.ok()) env->Done();
      return s;
    }
    CountingEnv* env;
    std::unique_ptr<WritableFile> real;
    std::uint64_t appended = 0;
  };

  // Numbers the call; returns the injected failure when it is the chosen one.
  IoStatus Enter(IoPoint point) {
    points_.push_back(point);
    const int number =
        failOp_ ? static_cast<int>(Count(*failOp_)) : static_cast<int>(points_.size());
    if ((!failOp_ || point.op == *failOp_) && number == failAt_) {
      failed_ = static_cast<int>(points_.size());
      return IoStatus{code_};
    }
    return {};
  }
  void Done() {
    if (after) after(points_.back());
  }

  std::size_t readChunk_;
  std::optional<IoOp> failOp_;  // failAt_ counts the calls of this kind only
  int failAt_ = 0;
  int code_ = 0;
  int failed_ = 0;
  int removeCode_ = 0;
  std::vector<IoPoint> points_;
};

}  // namespace t310::test
