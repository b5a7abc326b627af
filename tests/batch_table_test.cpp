// The batch table without a window: its rows, their order under each sort
// and the filter, rows added while sorted or filtered, and what Copy and
// Save Table make of it. The windows' own tests check the same table as
// they show it (batch_table_expectations.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_table.h"
#include "batch_window.h"

namespace t310 {
namespace {

using ::testing::ElementsAre;

// A batch over the folder "/a/" and two files named outright, in the order
// they ran. Changed reps: 3 for b, 3 for c, 1 for f2.
struct Given {
  // The first bytes of path that the File cell leaves out: 3 drops "/a/", so "/a/sub/c.csv" shows
  // as "sub/c.csv", while 0 shows the path whole.
  const char* path;
  std::size_t shownFrom;
  FileOutcome outcome;
  // Left reps first, right reps second: {{1, 2}, {5}} reads "left 1-2; right 5" in the cell.
  std::array<std::vector<int>, 2> reps;
  const char* message;
};
// The tests name rows by their index here, so a row put in or moved shifts the numbers they
// expect. Three rows share the outcome Repaired and five have no message, which gives the sorts
// ties to settle.
const Given kRows[] = {
    {"/a/file10.csv", 3, FileOutcome::AlreadyCorrect, {}, ""},
    {"/a/b.csv", 3, FileOutcome::Repaired, {{{1, 2}, {5}}}, ""},
    {"/a/sub/c.csv", 3, FileOutcome::Repaired, {{{}, {1, 3, 4}}}, ""},
    {"/x/plain.csv", 0, FileOutcome::Refused, {}, "File format not recognized"},
    {"/a/File2.csv", 3, FileOutcome::Repaired, {{{7}, {}}}, ""},
    {"/a/big.csv", 3, FileOutcome::Failed, {}, "Cannot process /a/big.csv, rep number 100"},
    {"/a/z.csv", 3, FileOutcome::NotRun, {}, ""},
};

// Adds the rows in array order, so that row i of the table is kRows[i], with no sort and no filter
// set yet.
BatchTable Filled() {
  BatchTable table;
  for (const Given& g : kRows) {
    table.Add({.Path = g.path,
               .ShownFrom = g.shownFrom,
               .Outcome = g.outcome,
               .ChangedReps = g.reps,
               .Message = g.message});
  }
  return table;
}

// The shown paths in the order shown.
std::vector<std::string> Shown(const BatchTable& table) {
  std::vector<std::string> paths;
  // A place counts what is shown, a row counts what was added. Cell takes a row, so each place
  // goes through RowAt first; under a sort or the filter the two numbers differ.
  for (std::size_t place = 0; place < table.ShownCount(); ++place) {
    paths.push_back(table.Cell(table.RowAt(place), BatchColumn::File));
  }
  return paths;
}

TEST(BatchTableTest, RowsShowTheirCellsInTheOrderTheyRan) {
  const BatchTable table = Filled();
  ASSERT_EQ(table.Size(), 7u);
  EXPECT_THAT(Shown(table), ElementsAre("file10.csv", "b.csv", "sub/c.csv", "/x/plain.csv",
                                        "File2.csv", "big.csv", "z.csv"));
  const std::vector<std::vector<std::string>> cells = {
      {"b.csv", "repaired", "left 1-2; right 5", ""},
      {"sub/c.csv", "repaired", "right 1, 3-4", ""},
      {"/x/plain.csv", "refused", "", "File format not recognized"},
      {"z.csv", "not run", "", ""},
  };
  // cells[i] holds the expected texts of rows[i], so the two lists and the 4 in the loop change
  // together.
  const std::size_t rows[] = {1, 2, 3, 6};
  for (std::size_t i = 0; i < 4; ++i) {
    // The cast relies on the columns being numbered from 0 in the order the texts stand in: file,
    // outcome, changed reps, message.
    for (int c = 0; c < kBatchColumnCount; ++c) {
      EXPECT_EQ(table.Cell(rows[i], static_cast<BatchColumn>(c)), cells[i][c]);
    }
  }
  // Path keeps the folder that the File cell of the same row drops.
  EXPECT_EQ(table.Path(2), "/a/sub/c.csv");
  EXPECT_FALSE(table.Sorted());
}

// A falling order is not the rising one reversed: by Outcome, the three repaired files stay b,
// sub/c, File2 both ways, because only rows that differ change sides.
TEST(BatchTableTest, EachColumnSortsBothWaysTiesKeepingTheOrderTheyRan) {
  const struct {
    BatchColumn column;
    bool ascending;
    std::vector<std::string> order;
  } cases[] = {
      // As people read names: "b" before "big", "File2" before "file10".
      {BatchColumn::File,
       true,
       {"/x/plain.csv", "b.csv", "big.csv", "File2.csv", "file10.csv", "sub/c.csv", "z.csv"}},
      {BatchColumn::File,
       false,
       {"z.csv", "sub/c.csv", "file10.csv", "File2.csv", "big.csv", "b.csv", "/x/plain.csv"}},
      // repaired, already correct, refused, failed, not run.
      {BatchColumn::Outcome,
       true,
       {"b.csv", "sub/c.csv", "File2.csv", "file10.csv", "/x/plain.csv", "big.csv", "z.csv"}},
      {BatchColumn::Outcome,
       false,
       {"z.csv", "big.csv", "/x/plain.csv", "file10.csv", "b.csv", "sub/c.csv", "File2.csv"}},
      // By how many reps change (0, 0, 0, 0, 1, 3, 3), then as text: "left
      // 1-2; right 5" before "right 1, 3-4".
      {BatchColumn::Reps,
       true,
       {"file10.csv", "/x/plain.csv", "big.csv", "z.csv", "File2.csv", "b.csv", "sub/c.csv"}},
      {BatchColumn::Reps,
       false,
       {"sub/c.csv", "b.csv", "File2.csv", "file10.csv", "/x/plain.csv", "big.csv", "z.csv"}},
      // No message first.
      {BatchColumn::Message,
       true,
       {"file10.csv", "b.csv", "sub/c.csv", "File2.csv", "z.csv", "big.csv", "/x/plain.csv"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(BatchColumnTitle(c.column)) + (c.ascending ? " rising" : " falling"));
    // A fresh table for each case, so that no earlier sort can decide the order of ties.
    BatchTable table = Filled();
    table.SortBy(c.column, c.ascending);
    EXPECT_EQ(Shown(table), c.order);
    EXPECT_TRUE(table.Sorted());
    EXPECT_EQ(table.SortColumn(), c.column);
    // Asked about the column already sorted by, the next sort turns the direction round: after
    // File rising it gives false.
    EXPECT_EQ(NextSortAscending(table, c.column), !c.ascending);
  }
}

TEST(BatchTableTest, TheFilterShowsChangesAndProblemsOnly) {
  BatchTable table = Filled();
  table.ShowOnlyChangesAndProblems(true);
  EXPECT_THAT(Shown(table),
              ElementsAre("b.csv", "sub/c.csv", "/x/plain.csv", "File2.csv", "big.csv"));
  // Row 0 is already correct and so hidden: it has no place. Row 4 moves up by that one hidden
  // row, to place 3.
  EXPECT_EQ(table.PlaceOf(0), BatchTable::npos);
  EXPECT_EQ(table.PlaceOf(4), 3u);
  table.SortBy(BatchColumn::File, false);
  EXPECT_THAT(Shown(table),
              ElementsAre("sub/c.csv", "File2.csv", "big.csv", "b.csv", "/x/plain.csv"));
  // Lifting the filter keeps the sort: File is still falling, so z.csv, hidden until now as not
  // run, comes first.
  table.ShowOnlyChangesAndProblems(false);
  EXPECT_EQ(table.ShownCount(), 7u);
  EXPECT_EQ(Shown(table).front(), "z.csv");
}

// A file that ends while the table is sorted or limited takes its place in
// what is shown, or none.
TEST(BatchTableTest, ARowAddedLaterTakesItsPlace) {
  BatchTable table = Filled();
  table.SortBy(BatchColumn::File, true);
  table.ShowOnlyChangesAndProblems(true);
  // Add returns the place the new row is shown at. Before it the order is /x/plain, b, big, File2,
  // sub/c; "c.csv" goes between big and File2, at place 3.
  EXPECT_EQ(table.Add({.Path = "/a/c.csv", .ShownFrom = 3, .Outcome = FileOutcome::Repaired}), 3u);
  EXPECT_EQ(table.Add({.Path = "/a/a.csv", .ShownFrom = 3, .Outcome = FileOutcome::AlreadyCorrect}),
            BatchTable::npos);
  // Ties go after the rows added before them.
  EXPECT_EQ(table.Add({.Path = "/b/c.csv", .ShownFrom = 3, .Outcome = FileOutcome::Failed}), 4u);
  EXPECT_THAT(Shown(table), ElementsAre("/x/plain.csv", "b.csv", "big.csv", "c.csv", "c.csv",
                                        "File2.csv", "sub/c.csv"));
  // Both cells read "c.csv", so only the row numbers tell them apart. They are 7 and 9 because the
  // hidden a.csv took number 8 all the same.
  EXPECT_EQ(table.RowAt(3), 7u);
  EXPECT_EQ(table.RowAt(4), 9u);
}

TEST(BatchTableTest, CopyIsTabSeparatedAndTheCsvQuotesWhatItMust) {
  BatchTable table = Filled();
  // The name holds a quote, a comma, a tab, a line feed and the byte 0xfc, which is not valid
  // UTF-8. The cell shows the tab and line feed as \t and \n and the byte as the two UTF-8 bytes
  // c3 bc, so a name can't break a line or add a column.
  table.Add({.Path = "/a/q\"t,\t\n\xfc.csv",
             .ShownFrom = 3,
             .Outcome = FileOutcome::Failed,
             .Message = "a \"b\", c"});
  // 99 is no row and is passed over. Copied cells keep their quotes and commas as they are, since
  // tabs part the columns.
  EXPECT_EQ(table.CopyText({1, 3, 7, 99}),
            "File\tOutcome\tChanged reps\tMessage\n"
            "b.csv\trepaired\tleft 1-2; right 5\t\n"
            "/x/plain.csv\trefused\t\tFile format not recognized\n"
            "q\"t,\\t\\n\xc3\xbc.csv\tfailed\t\ta \"b\", c\n");
  table.SortBy(BatchColumn::Outcome, false);
  table.ShowOnlyChangesAndProblems(true);
  // The CSV takes the rows as shown, sorted and filtered. A field with a comma or a quote is put
  // in quotes and its own quotes are doubled; "left 1-2; right 5" has neither and stays bare.
  // Lines end with CR LF, where copied text has LF alone.
  EXPECT_EQ(table.CsvText(),
            "File,Outcome,Changed reps,Message\r\n"
            "big.csv,failed,,\"Cannot process /a/big.csv, rep number 100\"\r\n"
            "\"q\"\"t,\\t\\n\xc3\xbc.csv\",failed,,\"a \"\"b\"\", c\"\r\n"
            "/x/plain.csv,refused,,File format not recognized\r\n"
            "b.csv,repaired,left 1-2; right 5,\r\n"
            "sub/c.csv,repaired,\"right 1, 3-4\",\r\n"
            "File2.csv,repaired,left 7,\r\n");
  EXPECT_EQ(table.CopyText({}), "File\tOutcome\tChanged reps\tMessage\n");
}

// Runs of digits compare by value, so 100 comes after 99 despite its leading zeros; when the
// values are equal, as in "f02" and "f2", the one with more zeros goes last.
TEST(BatchTableTest, NamesCompareAsPeopleReadThem) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"a", "a", 0},          {"a", "B", -1},        {"B", "a", 1},
      {"b", "B", 1},  // a tie in either case goes by the bytes
      {"f2", "f10", -1},      {"f10", "f2", 1},      {"f02", "f2", 1},
      {"f2", "f02", -1},      {"f2.csv", "f2", 1},   {"", "a", -1},
      {"run 9", "run10", -1},  // ' ' before '1'
      {"x00100y", "x99y", 1}, {"a1b2", "a1b10", -1},
  };
  for (const auto& c : cases) {
    const int got = NaturalCompare(c.a, c.b);
    // Only the sign of the result counts, so it is brought to -1, 0 or 1 before the comparison.
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " : " << c.b;
  }
}

TEST(BatchTableTest, ARowCostsItsFixedBytesAndItsTexts) {
  BatchTable table;
  const std::string path(60, 'p');
  // So many rows make any fixed cost of the table itself vanish in the average.
  for (int i = 0; i < 10000; ++i) {
    table.Add({.Path = path, .Outcome = FileOutcome::Repaired, .ChangedReps = {{{1, 2}, {}}}});
  }
  // 28 bytes and the 60 + 8 of the texts, with room the vectors keep.
  const double perRow = static_cast<double>(table.MemoryBytes()) / 10000;
  EXPECT_GE(perRow, 28 + 68);
  // Twice the 96 bytes leaves room for vectors that double their capacity as they grow, so 192 a
  // row is the most allowed.
  EXPECT_LE(perRow, 2 * (28 + 68));
}

TEST(BatchWindowTest, TitlesMenusAndSorts) {
  EXPECT_EQ(BatchWindowTitle(BatchKind::Repair, 300), "Repair of 300 files");
  EXPECT_EQ(BatchWindowTitle(BatchKind::Check, 1), "Check of 1 file");
  std::vector<std::string> shortcuts;
  int sorts = 0;
  for (const BatchMenu& menu : BatchWindowMenus()) {
    for (const BatchMenuItem& item : menu.items) {
      if (*item.shortcut != '\0') shortcuts.push_back(item.shortcut);
      BatchColumn column;
      // The bool adds 1 for each command that sorts, so the sum must come to one sort command for
      // each column.
      sorts += SortColumnOf(item.command, &column);
    }
  }
  EXPECT_THAT(shortcuts, ElementsAre("Ctrl+S", "Ctrl+W", "Ctrl+C", "Ctrl+A", "Ctrl+F", "Ctrl+R"));
  EXPECT_EQ(sorts, kBatchColumnCount);
  EXPECT_EQ(SaveTableFailure("/d/t.csv", 5), "Cannot save /d/t.csv: File access denied.");
}

}  // namespace
}  // namespace t310
