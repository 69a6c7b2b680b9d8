// The summary of many projects from their saved fields alone: one row per project, a row saying why
// for one that cannot be read, a total row; CSV and workbook; nothing of a project is written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "report/project_name.h"
#include "report/saved_fields.h"
#include "report/summary.h"
#include "workbook_test_support.h"

namespace torva::report_test {
namespace {

std::vector<std::string> CsvLines(const std::string& csv) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = csv.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(csv.substr(start, end - start));
  }
  EXPECT_EQ(start, csv.size()) << "every line ends in CR LF";
  return lines;
}

class SummaryTest : public ::testing::Test {
 protected:
  SummaryTest() : dir_(testing::MakeTempFolder("torva-summary")) {}
  ~SummaryTest() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // A project file `name` holding the saved fields `fields`.
  std::string Project(const std::string& name,
                      const std::vector<std::pair<std::string, std::string>>& fields) {
    const fs::path db = dir_ / name;
    testing::CreateProject(db);
    testing::RunSql(db, Saved(fields));
    return db.string();
  }

  fs::path dir_;
};

TEST_F(SummaryTest, OneRowPerProjectARowSayingWhyAndATotal) {
  const std::string a = Project("北线.db", {{"D_1", "1000"}, {"D_9", "950"}, {"T_7", "900"},
                                           {"T_17", "200"}, {"T_23", "190"}, {"T_29", "150"},
                                           {"T_48", "1050"}});
  const fs::path broken = dir_ / "坏文件.db";
  testing::WriteFile(broken, "this is no database");
  const std::string c = Project("南线.db", {{"D_1", "3000.5"}, {"T_7", "2500"}, {"T_48", "2500"}});
  const std::string csv =
      report::SummaryCsv(report::BuildSummary({a, broken.string(), c}));
  ASSERT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
  const std::vector<std::string> lines = CsvLines(csv.substr(3));
  ASSERT_EQ(lines.size(), 5u) << csv;
  EXPECT_EQ(lines[0],
            "工程名称,施工费送审,施工费初审,施工费审定,施工费审减额,施工费审减率,"
            "勘察设计费送审,勘察设计费初审,勘察设计费审定,勘察设计费审减额,勘察设计费审减率,"
            "工程总造价,说明");
  EXPECT_EQ(lines[1], "北线,1000.00,950.00,900.00,100.00,10.00%,200.00,190.00,150.00,50.00,25.00%,"
                      "1050.00,");
  EXPECT_EQ(lines[2].rfind("坏文件,,,,,,,,,,,,无法读取：", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find("file is not a database"), std::string::npos) << lines[2];
  // Nothing submitted for the design fee of 南线: no reduction, no rate.
  EXPECT_EQ(lines[3], "南线,3000.50,,2500.00,500.50,16.68%,,,,,,2500.00,");
  EXPECT_EQ(lines[4], "合计,4000.50,950.00,3400.00,600.50,15.01%,200.00,190.00,150.00,50.00,25.00%,"
                      "3550.00,");
}

TEST_F(SummaryTest, AMissingProjectAndOneWithoutTheTableAreRowsSayingWhy) {
  const fs::path empty = dir_ / "empty.db";
  testing::RunSql(empty, "CREATE TABLE other (x);");
  const std::vector<std::string> lines = CsvLines(report::SummaryCsv(
      report::BuildSummary({(dir_ / "gone.db").string(), empty.string()})).substr(3));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].rfind("gone,,,,,,,,,,,,无法读取：", 0), 0u) << lines[1];
  EXPECT_NE(lines[2].find("没有这个数据表"), std::string::npos) << lines[2];
  EXPECT_FALSE(fs::exists(dir_ / "gone.db"));
  EXPECT_EQ(lines[3], "合计,0.00,0.00,0.00,0.00,,0.00,0.00,0.00,0.00,,0.00,");
}

TEST_F(SummaryTest, ReadingChangesNothingOfTheProjectFile) {
  const std::string a = Project("p.db", {{"D_1", "1000"}, {"T_7", "900"}});
  const std::string before = testing::ReadFile(a);
  struct stat was {};
  ASSERT_EQ(stat(a.c_str(), &was), 0);
  // Even a file the form would refresh and save on opening is only read.
  EXPECT_EQ(report::ReadSavedFields(a).at("D_1"), "1000");
  report::BuildSummary({a, a});
  struct stat is {};
  ASSERT_EQ(stat(a.c_str(), &is), 0);
  EXPECT_EQ(testing::ReadFile(a), before);
  EXPECT_EQ(is.st_mtim.tv_sec, was.st_mtim.tv_sec);
  EXPECT_EQ(is.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename(), "p.db") << "nothing made beside it";
  }
}

TEST_F(SummaryTest, CsvQuotesWhatNeedsQuotingAndNeverStartsAFormula) {
  const std::string odd = Project("=1+2,\"x\".db", {{"D_1", "-5"}});
  const std::string plus = Project("+A1.db", {});
  const std::vector<std::string> lines =
      CsvLines(report::SummaryCsv(report::BuildSummary({odd, plus})).substr(3));
  ASSERT_EQ(lines.size(), 4u);
  // The name guarded and quoted; the negative figure stays a number.
  EXPECT_EQ(lines[1].rfind("\"'=1+2,\"\"x\"\"\",-5.00,", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("'+A1,", 0), 0u) << lines[2];
}

TEST_F(SummaryTest, WorkbookHoldsTheSumsAsFormulasWithTheirValues) {
  const std::string a = Project("a.db", {{"D_1", "1000"}, {"T_7", "900"}});
  const std::string b = Project("b.db", {{"D_1", "500"}, {"T_7", "500"}});
  const fs::path xlsx = dir_ / "summary.xlsx";
  ASSERT_EQ(report::WriteSummary(report::BuildSummary({a, b}), xlsx.string()), "");
  const ReadWorkbook book = ReadBack(xlsx);
  ASSERT_EQ(book.sheets, std::vector<std::string>{"工程汇总"}) << book.output;
  EXPECT_EQ(Describe(book.At("工程汇总", "A2")), "s|a|General") << book.output;
  EXPECT_EQ(Describe(book.At("工程汇总", "B4")), "f|=SUM(B2:B3)|#,##0.00");
  EXPECT_EQ(book.At("工程汇总", "B4")->stored, "1500");
  EXPECT_EQ(Describe(book.At("工程汇总", "E4")), "f|=SUM(E2:E3)|#,##0.00");
  EXPECT_EQ(book.At("工程汇总", "E4")->stored, "100");
  EXPECT_EQ(Describe(book.At("工程汇总", "F4")), "f|=E4/B4|0.00%");
  EXPECT_NEAR(std::stod(book.At("工程汇总", "F4")->stored), 100.0 / 1500.0, 1e-12);
}

TEST_F(SummaryTest, AnOutputThatIsNeitherXlsxNorCsvIsRefused) {
  const std::string error = report::WriteSummary(report::BuildSummary({}), (dir_ / "s.txt").string());
  EXPECT_NE(error.find(".xlsx"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "s.txt"));
}

TEST(ProjectNameTest, FileStemOrTheServersSchema) {
  EXPECT_EQ(report::ProjectName("/data/2026/光缆迁改.db"), "光缆迁改");
  EXPECT_EQ(report::ProjectName("p.tar.db"), "p.tar");
  EXPECT_EQ(report::ProjectName(
                "postgresql://auditor:secret@db.office/audit?options=-csearch_path%3Dp2026_017"),
            "p2026_017");
  EXPECT_EQ(report::ProjectName("postgres://h/audit?sslmode=require&options=-c%20search_path%3D"
                                "%22p1%22%2Cpublic"),
            "p1");
  EXPECT_EQ(report::ProjectName("postgresql://auditor:secret@db.office/audit2026"), "audit2026");
  EXPECT_EQ(report::ProjectName("postgresql:///audit?host=/run/postgresql"), "audit");
  EXPECT_EQ(report::ProjectName("postgresql://auditor:secret@db.office"), "");
}

}  // namespace
}  // namespace torva::report_test
