#include "line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "test_files.h"

namespace t310 {
namespace {

using test::StringSequentialFile;

// Every line up to the end, then one read beyond it.
std::vector<std::string> ReadAll(LineReader& reader, std::string* beyond) {
  std::vector<std::string> lines;
  std::string line;
  while (!reader.AtEnd()) {
    EXPECT_TRUE(reader.ReadLine(&line));
    lines.push_back(line);
  }
  *beyond = "unset";
  EXPECT_TRUE(reader.ReadLine(beyond));
  return lines;
}

struct LinesCase {
  std::string name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(LineReader, LineEndsCtrlZAndTheEndOfTheFile) {
  // As long as a line may be; its CR is not counted.
  const std::string longLine(LineReader::kDefaultMaxLineLength, 'x');
  const LinesCase cases[] = {
      {"empty file", "", {}},
      {"no final break", "a", {"a"}},
      {"final LF adds no empty line", "a\n", {"a"}},
      {"final CR LF adds no empty line", "a\r\n", {"a"}},
      {"empty lines count", "\n\na\n\n", {"", "", "a", ""}},
      {"CR LF and LF mixed", "a\r\nb\nc", {"a", "b", "c"}},
      {"lone CR is dropped", "a\rb\r\n", {"ab"}},
      {"CR before CR LF", "a\r\r\nb\r", {"a", "b"}},
      {"only CR bytes make one empty line", "\r\r\r", {""}},
      {"LF CR: the CR is a line of its own", "a\n\r", {"a", ""}},
      {"Ctrl-Z ends line and file",
       "a\x1A"
       "b\nc\n",
       {"a"}},
      {"Ctrl-Z right after a break",
       "a\n\x1A"
       "b\n",
       {"a"}},
      {"Ctrl-Z alone", "\x1A", {}},
      {"CR before Ctrl-Z", "a\r\x1A", {"a"}},
      {"several CRs in one line", "a\rb\r\rc\r\nd\re", {"abc", "de"}},
      {"CRs and a Ctrl-Z in one line",
       "a\rb\r\x1A"
       "c\r\nd\n",
       {"ab"}},
      {"CR after a Ctrl-Z is not read",
       "a\nb\x1A"
       "\r\nc",
       {"a", "b"}},
      {"other bytes pass",
       std::string("x\0y\xff\x7f\t,;\n", 9),
       {std::string("x\0y\xff\x7f\t,;", 8)}},
      {"long line", longLine + "\r\n" + "b", {longLine, "b"}},
  };
  // Small buffers put every break, CR and Ctrl-Z on a chunk boundary somewhere.
  for (std::size_t bufferSize :
       {std::size_t{1}, std::size_t{2}, std::size_t{3}, LineReader::kDefaultBufferSize}) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, SIZE_MAX}) {
      for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name + ", buffer " + std::to_string(bufferSize) + ", chunk " +
                     std::to_string(chunk));
        StringSequentialFile file(c.bytes, chunk);
        LineReader reader(&file, bufferSize);
        std::string beyond;
        EXPECT_EQ(ReadAll(reader, &beyond), c.lines);
        EXPECT_EQ(beyond, "");
        EXPECT_TRUE(reader.status().ok());
      }
    }
  }
}

// A line one byte past the limit stops the reader there, wherever the limit
// falls in the buffer; a CR dropped from the line does not count, and a line
// just at the limit passes.
TEST(LineReader, ALineLongerThanTheLimitStopsTheReading) {
  constexpr std::size_t kLimit = 8;
  const struct {
    std::string name;
    std::string bytes;
    std::vector<std::string> before;  // the lines read in full
    std::string cut;                  // what the long line holds when refused
    long lineNumber;
  } cases[] = {
      {"first line", "123456789\nnext\n", {}, "12345678", 1},
      {"third line", "a\n\n123456789", {"a", ""}, "12345678", 3},
      {"far past the limit", "a\n" + std::string(100000, 'y'), {"a"}, "yyyyyyyy", 2},
      {"CRs do not count",
       "1234\r5678\r\n12345678\r\n123456789\n",
       {"12345678", "12345678"},
       "12345678",
       3},
      {"the limit is reached before a Ctrl-Z", "123456789\x1A", {}, "12345678", 1},
      {"the limit is passed after a CR", "12345\r6789\n", {}, "12345678", 1},
      {"the limit is passed between CRs before a Ctrl-Z", "12\r34\r56789\x1A", {}, "12345678", 1},
  };
  for (std::size_t bufferSize : {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{64}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + ", buffer " + std::to_string(bufferSize));
      StringSequentialFile file(c.bytes);
      LineReader reader(&file, bufferSize, kLimit);
      std::string line;
      for (const std::string& want : c.before) {
        ASSERT_TRUE(reader.ReadLine(&line));
        EXPECT_EQ(line, want);
      }
      EXPECT_FALSE(reader.ReadLine(&line));
      EXPECT_TRUE(reader.TooLong());
      EXPECT_EQ(line, c.cut);
      EXPECT_EQ(reader.LineNumber(), c.lineNumber);
      EXPECT_TRUE(reader.status().ok()) << "no read failed";
      EXPECT_TRUE(reader.AtEnd());
      EXPECT_FALSE(reader.ReadLine(&line));
    }
  }
  // Exactly at the limit, with and without a line break or a Ctrl-Z after it.
  for (const std::string bytes : {"12345678", "12345678\n12345678",
                                  "1234\r5678\x1A"
                                  "9"}) {
    StringSequentialFile file(bytes);
    LineReader reader(&file, 3, kLimit);
    std::string beyond;
    EXPECT_EQ(ReadAll(reader, &beyond).back(), "12345678");
    EXPECT_FALSE(reader.TooLong());
  }
}

TEST(LineReader, ReadingBeyondTheEndGivesEmptyLines) {
  StringSequentialFile file("only\n");
  LineReader reader(&file);
  std::string line;
  ASSERT_TRUE(reader.ReadLine(&line));
  EXPECT_EQ(line, "only");
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(reader.ReadLine(&line));
    EXPECT_EQ(line, "");
    EXPECT_TRUE(reader.AtEnd());
  }
}

TEST(LineReader, AFailedReadEndsTheLineAndActsAsTheEnd) {
  // Four bytes per read: "abcd" arrives, the second read fails.
  StringSequentialFile file("abcdefgh\nnext\n", 4, 2, 74);
  LineReader reader(&file, 4);
  std::string line;
  EXPECT_FALSE(reader.ReadLine(&line));
  EXPECT_EQ(line, "abcd");
  EXPECT_EQ(reader.status().code, 74);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(reader.ReadLine(&line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(file.reads(), 2);  // nothing more is asked of a failed file
}

TEST(LineReader, AtEndCanBeTheReadThatFails) {
  StringSequentialFile file("a\n", SIZE_MAX, 2, 74);
  LineReader reader(&file);
  std::string line;
  ASSERT_TRUE(reader.ReadLine(&line));
  EXPECT_EQ(line, "a");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.status().code, 74);
}

// Hands out `first` until it is rewound, then `second`, chunk bytes at a
// time; the second pass's read numbered failAtRead (from 1) fails, and so
// does the rewind when rewindCode is set.
class RewrittenFile : public SequentialFile {
 public:
  RewrittenFile(std::string first, std::string second, std::size_t chunk)
      : data_(std::move(first)), second_(std::move(second)), chunk_(chunk) {}
  IoStatus Read(char* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (rewound_ && ++secondReads_ == failAtRead) return IoStatus{74};
    *got = std::min({n, chunk_, data_.size() - pos_});
    std::copy_n(data_.data() + pos_, *got, buf);
    pos_ += *got;
    return {};
  }
  IoStatus Rewind() override {
    if (rewindCode != 0) return IoStatus{rewindCode};
    data_ = second_;
    pos_ = 0;
    rewound_ = true;
    return {};
  }
  IoStatus GetState(FileState*) override { return {}; }

  int failAtRead = 0;
  int rewindCode = 0;

 private:
  std::string data_;
  std::string second_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
  bool rewound_ = false;
  int secondReads_ = 0;
};

// Read to the end, then read again from the start: the bytes the lines were
// made of must be the same. What follows a Ctrl-Z never was part of a line,
// and bytes added past the end are for the file's size to show.
TEST(LineReader, TheSecondReadComparesTheBytesTheLinesCameFrom) {
  const std::string file = "Key Number\r\nline two\r\n1, 2, 3\r\n";
  std::string changed = file;
  changed[14] = 'L';
  std::string swapped = file;
  std::swap(swapped[16], swapped[17]);
  const std::string z = "\x1A";  // Ctrl-Z
  const std::string ctrlZ = "a\nb" + z + "after";
  const struct {
    std::string name;
    std::string first;
    std::string second;
    bool same;
  } cases[] = {
      {"unchanged", file, file, true},
      {"one byte changed", file, changed, false},
      {"two bytes swapped", file, swapped, false},
      {"the last byte changed", file, file.substr(0, file.size() - 1) + "x", false},
      {"cut short", file, file.substr(0, file.size() - 1), false},
      {"cut to nothing", file, "", false},
      {"grown past the end", file, file + "more\r\n", true},
      {"changed past the Ctrl-Z", ctrlZ, "a\nb" + z + "AFTER and more", true},
      {"the Ctrl-Z itself changed", ctrlZ, "a\nb\x1B" + std::string("after"), false},
      {"a line before the Ctrl-Z changed", ctrlZ, "a\nc" + z + "after", false},
      {"an empty file", "", "", true},
  };
  for (std::size_t bufferSize : {std::size_t{1}, std::size_t{3}, LineReader::kDefaultBufferSize}) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, SIZE_MAX}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(c.name + ", buffer " + std::to_string(bufferSize) + ", chunk " +
                     std::to_string(chunk));
        RewrittenFile source(c.first, c.second, chunk);
        LineReader reader(&source, bufferSize);
        std::string beyond;
        ReadAll(reader, &beyond);
        bool same = !c.same;

        EXPECT_TRUE(reader.CompareWithSecondRead(&same).ok());

        EXPECT_EQ(same, c.same);
      }
    }
  }
}

// A failed rewind or read of the second pass is the failure it is; the bytes
// are then not known to be the same.
TEST(LineReader, TheSecondReadCanFail) {
  const std::string file = "first line\nsecond line\n";
  for (const bool rewindFails : {true, false}) {
    SCOPED_TRACE(rewindFails ? "the rewind fails" : "the second read of the second pass fails");
    RewrittenFile source(file, file, 8);
    if (rewindFails) source.rewindCode = 5;
    source.failAtRead = 2;
    LineReader reader(&source);
    std::string beyond;
    ReadAll(reader, &beyond);
    bool same = true;

    EXPECT_EQ(reader.CompareWithSecondRead(&same).code, rewindFails ? 5 : 74);

    EXPECT_FALSE(same);
  }
}

}  // namespace
}  // namespace t310
