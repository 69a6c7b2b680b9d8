#include "db/postgres/pg_uri.h"

#include <gtest/gtest.h>

#include <string>

namespace torva::db::postgres {
namespace {

TEST(PgUriTest, OnlyLibpqUrisNameAServer) {
  EXPECT_TRUE(IsPostgresUri("postgresql://auditor@db.office/audit"));
  EXPECT_TRUE(IsPostgresUri("postgres:///audit?host=/run/postgresql"));
  EXPECT_TRUE(IsPostgresUri("PostgreSQL://h/d"));
  EXPECT_FALSE(IsPostgresUri("/srv/projects/p2026_017.db"));
  EXPECT_FALSE(IsPostgresUri("postgresql:/relative"));
  EXPECT_FALSE(IsPostgresUri("postgresql"));
}

TEST(PgUriTest, ThePasswordOfTheUserPartIsMasked) {
  EXPECT_EQ(MaskPassword("postgresql://auditor:s3cret@db.office/audit?options=-csearch_path%3Dp1"),
            "postgresql://auditor:***@db.office/audit?options=-csearch_path%3Dp1");
  EXPECT_EQ(MaskPassword("postgres://a:p%40ss@h1:5432,h2:5433/d"),
            "postgres://a:***@h1:5432,h2:5433/d");
  // A raw '@' or '/' in the password: everything up to the last '@' is covered.
  EXPECT_EQ(MaskPassword("postgresql://a:b@c/d@db/audit"), "postgresql://a:***@db/audit");
  EXPECT_EQ(MaskPassword("postgresql://auditor@db/audit"), "postgresql://auditor@db/audit");
  EXPECT_EQ(MaskPassword("postgresql://db:5432/audit"), "postgresql://db:5432/audit");
}

TEST(PgUriTest, ThePasswordParameterIsMaskedHoweverItsNameIsWritten) {
  EXPECT_EQ(MaskPassword("postgresql:///audit?host=/run/pg&password=s3cret&sslmode=require"),
            "postgresql:///audit?host=/run/pg&password=***&sslmode=require");
  EXPECT_EQ(MaskPassword("postgresql:///audit?%70assword=s3cret"),
            "postgresql:///audit?%70assword=***");
  EXPECT_EQ(MaskPassword("postgresql://u:one@h/audit?password=two"),
            "postgresql://u:***@h/audit?password=***");
  EXPECT_EQ(MaskPassword("postgresql:///audit?passfile=/home/a/.pgpass"),
            "postgresql:///audit?passfile=/home/a/.pgpass");
}

TEST(PgUriTest, AKeywordStringHasItsPasswordMaskedToo) {
  EXPECT_EQ(MaskPassword("host=db password=s3cret dbname=audit"),
            "host=db password=*** dbname=audit");
  EXPECT_EQ(MaskPassword("host=db password = 'a b\\' c' dbname=audit"),
            "host=db password = '***' dbname=audit");
}

TEST(PgUriTest, MessagesLoseEveryPasswordOfTheUri) {
  const std::string uri = "postgresql://auditor:p%25zz@db.office/audit";
  EXPECT_EQ(ScrubPasswords("invalid percent-encoded token: \"p%zz\"", uri),
            "invalid percent-encoded token: \"***\"");
  EXPECT_EQ(ScrubPasswords("cannot open " + uri, uri),
            "cannot open postgresql://auditor:***@db.office/audit");
  EXPECT_EQ(ScrubPasswords("connection to server failed", uri), "connection to server failed");
}

}  // namespace
}  // namespace torva::db::postgres
