// The nuxsql command run as a program: statements from its arguments and from standard input,
// SELECT results as tab-separated text, the order of text as the database layer has it, and the
// engine's errors with status 1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "collation_cases.h"
#include "db_holder.h"
#include "fs/path.h"
#include "test_support.h"

namespace {

// A status of -1 means popen failed or the child did not exit normally.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Single quotes for the shell.
std::string Quoted(const std::string& s) {
  // Each single quote becomes '\'' (close, escaped quote, reopen), so O'Neil is passed as
  // 'O'\''Neil'.
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class NuxSql : public ::testing::Test {
 protected:
  // Sql runs the program through the shell with every argument quoted. The input text goes in
  // through a file as standard input, and standard error goes to err.txt, which each call
  // overwrites. Standard output is read through the pipe.
  Outcome Sql(const std::vector<std::string>& args, const std::string& input = "") {
    std::string command = std::string(NUXSQL_PROGRAM);
    for (const std::string& a : args) command += " " + Quoted(a);
    // The input file is written even when the input is empty, so the program reads an empty
    // standard input and never the test's own.
    const std::string in = dir_.Write("input.txt", input), err = dir_.path() + "/err.txt";
    command += " <" + Quoted(in) + " 2>" + Quoted(err);
    Outcome r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int raw = pclose(p);
    // A child ended by a signal maps to -1, so a crash can never pass for status 0, 1 or 2.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = nuxtest::ReadFile(err);
    return r;
  }
  std::string File(const char* name) { return dir_.path() + "/" + name; }
  // A protected database of the shared words, made by the command itself.
  std::string Words() {
    // The database is made and protected in one run: --create with a password, the table and its
    // index, then one INSERT per shared word. No SELECT runs, so nothing is printed.
    std::string file = File("words.mdb");
    std::vector<std::string> args{"--password", "Geheim", "--create", file,
                                  "CREATE TABLE Words (ID LONG, Name TEXT(50))", "CREATE INDEX Name ON Words (Name)"};
    for (const auto& w : collationcases::kWords) {
      args.push_back("INSERT INTO Words VALUES (" + std::to_string(w.id) + ", '" + w.name + "')");
    }
    Outcome r = Sql(args);
    // EXPECT rather than ASSERT, because the helper returns a value; a failure is reported and the
    // caller still gets the path.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    return file;
  }
  // Each test gets a fresh fixture, so every test starts without databases.
  nuxtest::TempDir dir_;
};

// Turns a comma list into lines: "a,b" gives "a\nb\n", "a,,b" keeps an empty line, "a," gives only
// "a\n", and "" gives "".
std::string Lines(const std::string& commaList) {
  std::string out;
  size_t start = 0;
  while (start < commaList.size()) {
    size_t comma = commaList.find(',', start);
    if (comma == std::string::npos) comma = commaList.size();
    out += commaList.substr(start, comma - start) + "\n";
    start = comma + 1;
  }
  return out;
}

// First all words in order, then each case's condition with the rows it must select, each result
// led by the header line Name.
TEST_F(NuxSql, SelectsTheSharedWordsInTheOrderOfText) {
  const std::string file = Words();
  Outcome all = Sql({"--password", "Geheim", file, "SELECT Name FROM Words ORDER BY Name"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, "Name\n" + Lines(collationcases::kOrdered));
  for (const auto& c : collationcases::kCases) {
    SCOPED_TRACE(c.condition);
    // The joined --password=Geheim form is used here, so both forms of the option are run.
    Outcome r = Sql({"--password=Geheim", file, std::string("SELECT Name FROM Words WHERE ") + c.condition + " ORDER BY Name"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Name\n" + Lines(c.names));
  }
}

TEST_F(NuxSql, StatementsFromStandardInputAndTabSeparatedFields) {
  const std::string file = File("plain.mdb");
  Outcome r = Sql({"--create", file},
              "CREATE TABLE Stars (ID LONG, Name TEXT(50), Note MEMO, Mag DOUBLE);\n"
              "\n"
              "INSERT INTO Stars VALUES (1, 'Beteigeuze', 'roter\tÜberriese', 0.5);\n"
              "INSERT INTO Stars (ID, Name, Note) VALUES (2, 'Rigel', '');\n"
              "INSERT INTO Stars (ID, Name, Note) VALUES (3, 'C:\\Sterne\\N', NULL);\n"
              "SELECT * FROM Stars ORDER BY ID;\n"
              "UPDATE Stars SET Note = 'blau' WHERE Name = 'RIGEL';\n"
              "SELECT ID, Note FROM Stars WHERE Note LIKE 'ÜBER*' OR Note = 'BLAU' ORDER BY ID DESC\n");
  // The tab in row 1 prints as \t, so real tabs only ever separate fields. Mag, left out of rows 2
  // and 3, prints as \N, and a blank line separates the two results. 'RIGEL' and 'BLAU' match
  // whatever the case, while 'ÜBER*' selects no row because row 1's note starts with roter.
  EXPECT_EQ(r.status, 0) << r.err;
  // A Null is \N, the empty text nothing, and a backslash in a value \\.
  EXPECT_EQ(r.out,
            "ID\tName\tNote\tMag\n"
            "1\tBeteigeuze\troter\\tÜberriese\t0.5\n"
            "2\tRigel\t\t\\N\n"
            "3\tC:\\\\Sterne\\\\N\t\\N\t\\N\n"
            "\n"
            "ID\tNote\n"
            "2\tblau\n");
}

TEST_F(NuxSql, AnInfiniteNumberIsNeverStoredAndReadsAsText) {
  const std::string file = File("numbers.mdb");
  // One row with D = 2.5 and S = 1, which every case below must leave alone.
  Outcome made = Sql({"--create", file, "CREATE TABLE N (ID LONG, D DOUBLE, S SINGLE)", "INSERT INTO N VALUES (1, 2.5, 1)"});
  ASSERT_EQ(made.status, 0) << made.err;
  // An infinity, whether from a literal past the range, from arithmetic or from an UPDATE, is
  // refused with error 3349 and status 1 for DOUBLE and SINGLE alike. A SELECT of the same
  // expressions prints 1.#INF or -1.#INF.
  const struct {
    std::string statement;
    int status;
    std::string out;
    std::string error;  // the start of the error, "" for none
  } cases[] = {
      {"INSERT INTO N VALUES (2, 1e309, 1)", 1, "", "nuxsql: error 3349: Numeric field overflow."},
      {"INSERT INTO N VALUES (2, -1e400, 1)", 1, "", "nuxsql: error 3349: "},
      {"INSERT INTO N VALUES (2, 1, 1e309)", 1, "", "nuxsql: error 3349: "},
      {"INSERT INTO N (ID, D) VALUES (2, 1e308 * 10)", 1, "", "nuxsql: error 3349: "},
      {"UPDATE N SET D = D * 1e308 * 1e308", 1, "", "nuxsql: error 3349: "},
      {"UPDATE N SET S = -1e400 WHERE ID = 1", 1, "", "nuxsql: error 3349: "},
      {"SELECT 1e308 * 10 AS X FROM N", 0, "X\n1.#INF\n", ""},
      {"SELECT -1e400 AS X FROM N", 0, "X\n-1.#INF\n", ""},
      {"SELECT D * 1e308 * 1e308 AS X, -D * 1e308 * 1e308 AS Y FROM N", 0, "X\tY\n1.#INF\t-1.#INF\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    Outcome r = Sql({file, c.statement});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    // rfind from position 0 can only match at the start, so this is a prefix test of the error.
    EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
  }
  // None of the refused statements changed the row.
  Outcome kept = Sql({file, "SELECT * FROM N"});
  EXPECT_EQ(kept.out, "ID\tD\tS\n1\t2.5\t1\n");
}

// A statement ends at a ';' outside quotes and brackets, or at the end of the input: it may run
// over lines, and one line or argument may hold several.
TEST_F(NuxSql, StatementsRunOverLinesAndEndAtASemicolon) {
  const std::string file = File("lines.mdb");
  // The brackets around the table name and the quotes around the text both hold a ';', so this one
  // argument holds exactly two statements.
  Outcome made = Sql({"--create", file, "CREATE TABLE [Maß;Zahl] (ID LONG, Name TEXT(50)); "
                                        "INSERT INTO [Maß;Zahl] VALUES (1, 'Straße; Ecke')"});
  ASSERT_EQ(made.status, 0) << made.err;
  // The statement split handles several cases. A value holding a newline prints it as \n. ";;" and
  // a lone ";" are empty statements that print nothing. \r\n ends a line like \n. The last
  // statement ends at the end of input. Row 3's 'x' is left out by <> 'X' whatever the case.
  Outcome r = Sql({file}, "INSERT INTO [Maß;Zahl]\n  VALUES (2,\n 'Öl;\nHafen');INSERT INTO [Maß;Zahl] VALUES (3, 'x');\n"
                          "SELECT ID, Name\r\n  FROM [Maß;Zahl]\n  WHERE Name <> 'X'\n  ORDER BY ID;;\n"
                          "  ;\nSELECT COUNT(*) AS N\nFROM [Maß;Zahl]");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ID\tName\n1\tStraße; Ecke\n2\tÖl;\\nHafen\n\nN\n3\n");
  // A statement over several lines fails whole, named by the line it starts on; what comes
  // after it does not run.
  Outcome bad = Sql({file}, "SELECT ID FROM [Maß;Zahl] WHERE ID = 1;\n\nDELETE\nFROM [Maß;Zahl] WHERE ID =\n 2 junk;\n"
                            "DELETE FROM [Maß;Zahl]");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "ID\n1\n");
  EXPECT_EQ(bad.err.rfind("nuxsql: error 3075: ", 0), 0u) << bad.err;
  EXPECT_NE(bad.err.find("junk'. (the statement from line 3)\n"), std::string::npos) << bad.err;
  Outcome count = Sql({file, "SELECT COUNT(*) AS N FROM [Maß;Zahl]"});
  EXPECT_EQ(count.out, "N\n3\n");
}

// --tables lists the fields of every table through the tables' definitions; totals, groups
// and joins run on the command line.
TEST_F(NuxSql, ListsTheTablesAndRunsTotalsGroupsAndJoins) {
  const std::string file = File("stars.mdb");
  // Kaus Australis is given no Mag, so its magnitude is Null.
  Outcome made = Sql({"--create", file},
                     "CREATE TABLE Stern (ID COUNTER, Name TEXT(40) NOT NULL, Bild LONG, Mag DOUBLE, Seit DATETIME, "
                     "Notiz MEMO, Hell BIT);\n"
                     "CREATE TABLE Sternbild (ID LONG, Name TEXT(30));\n"
                     "INSERT INTO Sternbild VALUES (1, 'Großer Bär'); INSERT INTO Sternbild VALUES (2, 'Schütze');\n"
                     "INSERT INTO Stern (Name, Bild, Mag) VALUES ('Dubhe', 1, 1.8);\n"
                     "INSERT INTO Stern (Name, Bild, Mag) VALUES ('Merak', 1, 2.4);\n"
                     "INSERT INTO Stern (Name, Bild) VALUES ('Kaus Australis', 2);\n");
  ASSERT_EQ(made.status, 0) << made.err;
  // --tables prints one row per field, in the order the fields were defined. TEXT carries its
  // length, and Required is yes only for the NOT NULL field.
  Outcome tables = Sql({"--tables", file});
  EXPECT_EQ(tables.status, 0) << tables.err;
  EXPECT_EQ(tables.out,
            "Table\tField\tType\tRequired\n"
            "Stern\tID\tCOUNTER\tno\n"
            "Stern\tName\tTEXT(40)\tyes\n"
            "Stern\tBild\tLONG\tno\n"
            "Stern\tMag\tDOUBLE\tno\n"
            "Stern\tSeit\tDATETIME\tno\n"
            "Stern\tNotiz\tMEMO\tno\n"
            "Stern\tHell\tBIT\tno\n"
            "Sternbild\tID\tLONG\tno\n"
            "Sternbild\tName\tTEXT(30)\tno\n");
  // Two arguments give two results, split by a blank line. COUNT(*) counts all 3 rows, but AVG
  // skips the Null: (1.8 + 2.4) / 2 = 2.1. MAX over only a Null prints \N.
  Outcome r = Sql({file, "SELECT COUNT(*) AS N, AVG(Mag) AS M FROM Stern",
                   "SELECT b.Name, COUNT(s.ID) AS Sterne, MAX(s.Mag) AS Max FROM Sternbild b INNER JOIN Stern s "
                   "ON s.Bild = b.ID GROUP BY b.Name ORDER BY b.Name"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "N\tM\n3\t2.1\n\nName\tSterne\tMax\nGroßer Bär\t2\t2.4\nSchütze\t1\t\\N\n");
}

// The password may come from the environment, so that no process list shows it; the command
// line wins over it, and --password without a value says that it needs one.
TEST_F(NuxSql, ThePasswordComesFromTheEnvironmentOrTheCommandLine) {
  const std::string file = Words();
  const std::string command = std::string(NUXSQL_PROGRAM);
  // Like Sql, but an environment assignment goes before the command and the arguments are used as
  // given, unquoted. Standard input is /dev/null, and an empty environment leaves only the
  // command.
  auto run = [&](const std::string& environment, const std::string& args) {
    const std::string err = dir_.path() + "/err.txt";
    FILE* p = popen((environment + " " + command + " " + args + " </dev/null 2>" + Quoted(err)).c_str(), "r");
    Outcome r;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int raw = p ? pclose(p) : -1;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = nuxtest::ReadFile(err);
    return r;
  };
  // The file name is quoted here because run passes its arguments on raw.
  const std::string select = Quoted(file) + " 'SELECT ID FROM Words WHERE ID = 14'";
  Outcome fromEnvironment = run("NUXSQL_PASSWORD=Geheim", select);
  EXPECT_EQ(fromEnvironment.status, 0) << fromEnvironment.err;
  EXPECT_EQ(fromEnvironment.out, "ID\n14\n");
  // Falsch in the environment is ignored once --password is given.
  Outcome commandLineWins = run("NUXSQL_PASSWORD=Falsch", "--password Geheim " + select);
  EXPECT_EQ(commandLineWins.status, 0) << commandLineWins.err;
  // Passwords match by case: geheim is refused with 3031.
  Outcome wrong = run("NUXSQL_PASSWORD=geheim", select);
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "nuxsql: error 3031: Not a valid password.\n");
  Outcome missing = run("", "--password");
  // Usage errors exit with 2, apart from the 1 of engine errors.
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err.rfind("nuxsql: --password needs a value", 0), 0u) << missing.err;
  Outcome help = run("", "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("NUXSQL_PASSWORD"), std::string::npos);
  EXPECT_NE(help.out.find("a Null is printed as \\N"), std::string::npos) << help.out;
}

TEST_F(NuxSql, AStatementHoldingANulIsRefusedWholeAndAByteOrderMarkIsSkipped) {
  const std::string file = Words();
  using namespace std::string_literals;
  const struct {
    std::string script;
    int status;
    std::string out;    // what the script printed
    std::string error;  // the start of the error, "" for none
  } cases[] = {
      {"DELETE FROM Words\0 WHERE ID = 1\n"s, 1, "", "nuxsql: line 1: the statement holds a NUL character"},
      {"DELETE FROM Words WHERE ID = 1\0\n"s, 1, "", "nuxsql: line 1: the statement holds a NUL character"},
      {"SELECT ID FROM Words WHERE ID = 3;\nDELETE FROM Words \0WHERE ID = 2;\nDELETE FROM Words\n"s, 1,
       "ID\n3\n", "nuxsql: line 2: "},
      {"\0\n"s, 1, "", "nuxsql: line 1: "},
      {"\xEF\xBB\xBFSELECT ID FROM Words WHERE ID = 4\n"s, 0, "ID\n4\n", ""},
      {"\xEF\xBB\xBF\nSELECT ID FROM Words WHERE ID = 5\r\n"s, 0, "ID\n5\n", ""},
      // Only the first line may start with the mark; elsewhere it is text the engine refuses.
      {"SELECT ID FROM Words WHERE ID = 6;\n\xEF\xBB\xBFSELECT ID FROM Words\n"s, 1, "ID\n6\n", "nuxsql: error 3129: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Outcome r = Sql({"--password", "Geheim", file}, c.script);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
  }
  // Nothing was deleted.
  Outcome count = Sql({"--password", "Geheim", file, "SELECT ID FROM Words WHERE ID < 3 ORDER BY ID"});
  EXPECT_EQ(count.out, "ID\n1\n2\n");
}

TEST_F(NuxSql, ErrorsPrintTheEnginesNumberAndTextAndStop) {
  const std::string file = Words();
  // Both files are refused with 3343: one holds 4096 'x' bytes, the other no bytes at all.
  const std::string damaged = dir_.Write("damaged.mdb", std::string(4096, 'x'));
  const std::string empty = dir_.Write("empty.mdb", "");
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{file, "SELECT * FROM Words"}, "error 3031: Not a valid password."},
      {{"--password", "geheim", file, "SELECT * FROM Words"}, "error 3031: Not a valid password."},
      {{"--password", "Geheim", file, "SELECT * FROM Nowhere"}, "error 3078: "},
      {{"--password", "Geheim", file, "SELECT * FROM Words WHERE Name = 'x", "DELETE FROM Words"}, "error 3075: "},
      {{"--password", "Geheim", "--create", file}, "error 3204: Database already exists."},
      {{File("missing.mdb"), "SELECT 1 FROM x"}, "error 3024: Could not find file"},
      {{damaged, "SELECT * FROM x"}, "error 3343: Unrecognized database format"},
      {{empty, "SELECT * FROM x"}, "error 3343: Unrecognized database format"},
  };
  for (const auto& c : cases) {
    // The last argument tells the cases apart in a failure.
    SCOPED_TRACE(c.args.back());
    Outcome r = Sql(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("nuxsql: " + c.error, 0), 0u) << r.err;
  }
  // The failed DELETE above never ran: nothing after an error runs.
  Outcome count = Sql({"--password", "Geheim", file, "SELECT ID FROM Words WHERE ID = 14"});
  EXPECT_EQ(count.out, "ID\n14\n");
  EXPECT_EQ(nuxtest::ReadFile(empty), "");  // a file that could not be read is left as it was
  // No arguments at all is a usage error with status 2.
  Outcome usage = Sql({});
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("usage: nuxsql"), std::string::npos);
}

// A Jet file of the database program is read as an SQLite one is, and never written.
TEST_F(NuxSql, ReadsJetFilesAndWritesNone) {
  // Jet cases compare standard error whole, not only its start.
  const std::string jet = NUX_JET_FIXTURES;
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{jet + "/V1997_test.mdb", "SELECT A, D, G, H, I FROM Table1 ORDER BY A"},
       0, "A\tD\tG\tH\tI\na\t0\t12/12/1981\t0\tFalse\nabcdefg\t222\t9/21/1974\t3.5\tTrue\n", ""},
      {{jet + "/patched-umlaut_V1997.mdb", "SELECT A FROM Table1 WHERE A LIKE 'ÄÖÜ*'"}, 0, "A\näöüßÄ€g\n", ""},
      {{"--password", "password", jet + "/password_V2003_with-password.mdb", "SELECT * FROM Table1 ORDER BY ID"},
       0, "ID\tData\n1\tOne\n2\tTwo\n3\tThree\n", ""},
      {{"--password", "Password", jet + "/password_V2003_with-password.mdb", "SELECT * FROM Table1"},
       1, "", "nuxsql: error 3031: Not a valid password.\n"},
      {{jet + "/password_V2003_with-password.mdb", "SELECT * FROM Table1"}, 1, "", "nuxsql: error 3031: Not a valid password.\n"},
      {{jet + "/V2003_test.mdb", "DELETE FROM Table1"}, 1, "",
       "nuxsql: error 3027: Cannot update. Database or object is read-only.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome r = Sql(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // A damaged one: 3343 naming the file, and a reason.
  const Outcome r = Sql({jet + "/damaged-loop_V1997.mdb", "SELECT * FROM Table1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("nuxsql: error 3343: Unrecognized database format '", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("damaged-loop_V1997.mdb'. "), std::string::npos) << r.err;
}

}  // namespace

// While another program holds the file, even a plain SELECT is refused with 3045, which names the
// path in its Windows form and prints nothing. After Release the file's bytes are unchanged, and
// reading works again.
TEST_F(NuxSql, AFileHeldByAnotherProgramIsReportedInUseAndLeftAsItIs) {
  const std::string file = Words();
  const std::string before = nuxtest::ReadFile(file);
  {
    daotest::HeldDatabase holder(file);
    ASSERT_TRUE(holder.held()) << holder.said();
    for (const char* statement : {"SELECT * FROM Words", "DELETE FROM Words"}) {
      SCOPED_TRACE(statement);
      Outcome r = Sql({"--password", "Geheim", file, statement});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "nuxsql: error 3045: Could not use '" + nux::fs::ToWindowsPathA(file) + "'; file already in use.\n");
      EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(holder.Release());
  }
  // The refused statements wrote nothing to the file.
  EXPECT_EQ(nuxtest::ReadFile(file), before);
  Outcome after = Sql({"--password", "Geheim", file, "SELECT ID FROM Words WHERE ID = 14"});
  EXPECT_EQ(after.out, "ID\n14\n");
}
