#include "io_result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "env.h"
#include "env_posix.h"
#include "messages.h"
#include "test_files.h"

namespace t310 {
namespace {

// The system's error values and the codes the user sees for them: the
// numbers the data files' home platform gives the same failures, so that a
// code means the same everywhere.
TEST(IoResult, ErrorValuesMapToTheirCodesAndTexts) {
  test::TempDir dir;
  const struct {
    int error;
    int code;
    std::string text;
  } cases[] = {
      {EACCES, 5, "File access denied"},
      {EPERM, 5, "File access denied"},
      {EISDIR, 5, "File access denied"},
      {ENOTDIR, 3, "Path not found"},
      {EMFILE, 4, "Too many open files"},
      {ENFILE, 4, "Too many open files"},
      {ENOMEM, 8, "Not enough memory"},
      {EROFS, 19, "Disk write-protected"},
      {EBUSY, 32, "File in use by another program"},
      {ETXTBSY, 32, "File in use by another program"},
      {EEXIST, 80, "File exists"},
      {ENOSPC, 112, "Disk full"},
      {ENAMETOOLONG, 206, "File name too long"},
      {EFBIG, 223, "File too large"},
      {EIO, 1117, "I/O device error"},
      {EDQUOT, 1295, "Disk quota exceeded"},
      {EPIPE, 109, "Broken pipe"},
      {EINTR, 995, "Operation aborted"},
      {ENODEV, 21, "Device not ready"},
      // No code of its own: the value stays, with the general text.
      {EINVAL, EINVAL, "I/O error " + std::to_string(EINVAL)},
      {ELOOP, ELOOP, "I/O error " + std::to_string(ELOOP)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const int code = IoResultFromErrno(c.error, dir / "x.csv");
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(IoErrorText(code), c.text);
  }
  // A missing file, and a missing folder on the way to it.
  EXPECT_EQ(IoResultFromErrno(ENOENT, dir / "x.csv"), 2);
  EXPECT_EQ(IoResultFromErrno(ENOENT, dir / "no/x.csv"), 3);
  EXPECT_EQ(IoErrorText(2), "File not found");
  EXPECT_EQ(IoErrorText(100), "Read beyond end of file");
}

// No failure reads as another: none of the error values Linux defines (1 to
// EHWPOISON) that has no code of its own lands on a number that has a text.
TEST(IoResult, NoErrorValueTakesAnothersCode) {
  const std::set<int> mapped{ENOENT, ENOTDIR, EACCES,       EPERM, EISDIR, EMFILE,  ENFILE,
                             ENOMEM, EROFS,   ENODEV,       ENXIO, EBUSY,  ETXTBSY, EEXIST,
                             EPIPE,  ENOSPC,  ENAMETOOLONG, EFBIG, EINTR,  EIO,     EDQUOT};
  for (int error = 1; error <= EHWPOISON; ++error) {
    if (mapped.count(error) != 0) continue;
    const int code = IoResultFromErrno(error, "/x.csv");
    EXPECT_TRUE(code == error ? !IoErrorHasText(code) : code == 1 || code == 1231)
        << "errno " << error << " gives " << code;
  }
}

}  // namespace
}  // namespace t310
