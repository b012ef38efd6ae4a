// Print jobs: header and footer codes, pages, margins and the spool folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/codepage.h"
#include "browser/dom.h"
#include "browser/print.h"
#include "gdi/image.h"
#include "process/clock.h"
#include "test_support.h"

using nux::browser::Document;
using nux::browser::Ref;
namespace b = nux::browser;

namespace {

TEST(PrintCodes, ExpandIntoLeftCentreAndRightParts) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  const std::u16string today = nux::FromUtf8(std::to_string(st.wMonth) + "/" + std::to_string(st.wDay) + "/" +
                                             std::to_string(st.wYear));
  struct Case {
    const char16_t* codes;
    const char16_t *left, *centre, *right;
  } cases[] = {
      {u"&w&b &p / &P", u"Title", u"", u" 2 / 7"},
      {u"&u&b&d", u"file:///C:/a.htm", u"", today.c_str()},
      {u"&b&b&p / &P", u"", u"", u"2 / 7"},  // an empty title: the numbers stay right
      {u"a&bb&bc&bd", u"a", u"b", u"cd"},
      {u"50&& more &x", u"50& more &x", u"", u""},
      {u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    b::HeaderParts p = b::ExpandPrintCodes(c.codes, u"Title", u"file:///C:/a.htm", 2, 7);
    EXPECT_EQ(p.left, c.left) << nux::ToUtf8(c.codes);
    EXPECT_EQ(p.centre, c.centre) << nux::ToUtf8(c.codes);
    EXPECT_EQ(p.right, c.right) << nux::ToUtf8(c.codes);
  }
}

TEST(PrintJobs, AreWrittenIntoTheSpoolFolderPageByPage) {
  nuxtest::ScopedPlatformRoot root;
  EXPECT_TRUE(b::SpoolJobs().empty());
  std::u16string body;
  for (int i = 1; i <= 70; ++i) body += u"<p>Line " + nux::FromUtf8(std::to_string(i)) + u"</p>";
  Ref<Document> doc = Document::ParseHtml(u"<title>Andromeda</title>" + body, u"file:///C:/HTML/print.htm");
  b::PageSetup setup{u"&w&b &p / &P", u"&u&b&d", u"0.98425", u"0.3937", u"0.3937", u"0.3937"};
  b::PrintJob job;
  ASSERT_TRUE(b::PrintDocument(*doc, setup, &job));
  EXPECT_EQ(job.pages, 2);  // (11 - 0.79) * 6 - 2 = 59 lines a page
  ASSERT_EQ(b::SpoolJobs(), std::vector<std::string>{job.path});
  std::string text = nuxtest::ReadFile(job.path);
  EXPECT_NE(text.find("Title: Andromeda\nAddress: file:///C:/HTML/print.htm\n"), std::string::npos);
  EXPECT_NE(text.find("Margins: left=0.98425 top=0.3937 right=0.3937 bottom=0.3937\nPages: 2\n"), std::string::npos);
  EXPECT_NE(text.find("=== Page 1 ===\n[H] Andromeda |  |  1 / 2\nLine 1\nLine 2\n"), std::string::npos);
  EXPECT_NE(text.find("Line 59\n[F] file:///C:/HTML/print.htm |  | "), std::string::npos);
  EXPECT_NE(text.find("=== Page 2 ===\n[H] Andromeda |  |  2 / 2\nLine 60\n"), std::string::npos);

  ASSERT_TRUE(b::PrintDocument(*Document::CreateBlank(), b::PageSetup{}, &job));
  EXPECT_EQ(job.pages, 1);  // an empty document still prints a page
  // Long lines wrap at blanks within the width between the margins ((8.5 - 1.5) * 12 = 84).
  std::u16string words;
  for (int i = 0; i < 30; ++i) words += u"galaxy ";
  ASSERT_TRUE(b::PrintDocument(*Document::ParseHtml(words, u"about:blank"), b::PageSetup{}, &job));
  text = nuxtest::ReadFile(job.path);
  size_t first = text.find("galaxy");
  size_t eol = text.find('\n', first);
  EXPECT_EQ(eol - first, 83u);  // eleven words and their blanks, the last blank dropped at the break
  EXPECT_EQ(b::SpoolJobs().size(), 3u);
  EXPECT_TRUE(b::SpoolJobs()[1].ends_with("/spool/job-0002.prn"));
}

// Stand-ins for the desktop's print system, first on the search path: lpstat answers as CUPS
// does; lp notes each argument on a line of its own and copies the files it is given, as the
// print system takes its own copy of a job's files before lp returns.
class PrintSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = bin_.path() + "/lp.log";
    nuxtest::WriteProgram(bin_, "lp",
                          "printf '%s\\n' \"$@\" >> '" + log_ + "'\n"
                          "n=0; seen=; for a in \"$@\"; do\n"
                          "  if [ -n \"$seen\" ]; then n=$((n+1)); cp \"$a\" '" + bin_.path() + "'/taken-$n.png || exit 3; fi\n"
                          "  [ \"$a\" = -- ] && seen=1\n"
                          "done\n"
                          "[ -f '" + bin_.path() + "/refuse' ] && { echo 'lp: The printer or class does not exist.' >&2; exit 1; }\n"
                          "echo \"request id is Office-7 ($n file(s))\"\n");
  }
  void Lpstat(const std::string& script) { nuxtest::WriteProgram(bin_, "lpstat", script); }
  std::string Path() const { return bin_.path() + ":/usr/bin:/bin"; }

  nuxtest::ScopedPlatformRoot root_;
  nuxtest::TempDir bin_;
  std::string log_;
};

TEST_F(PrintSystem, DefaultDestinationIsWhatLpstatNames) {
  nuxtest::ScopedEnv path("PATH", Path().c_str());
  struct Case {
    const char* script;
    const char* destination;
  } cases[] = {
      {"echo 'system default destination: Office_Laser'", "Office_Laser"},
      {"echo 'no system default destination'", ""},
      {"echo 'lpstat: Unable to connect to server' >&2; exit 1", ""},
      {"echo 'system default destination: a b'", ""},  // not one name
      {"exit 0", ""},
  };
  for (const Case& c : cases) {
    Lpstat(c.script + std::string("\n"));
    EXPECT_EQ(b::DefaultPrintDestination(), c.destination) << c.script;
  }
  std::filesystem::remove(bin_.path() + "/lpstat");
  EXPECT_EQ(b::DefaultPrintDestination(), "");  // no print system at all
  nuxtest::ScopedEnv printer("NUX_PRINTER", nullptr);
  EXPECT_EQ(b::FindPrintTarget().destination, "");
  Lpstat("echo 'system default destination: Office'\n");
  EXPECT_EQ(b::FindPrintTarget().destination, "Office");
  nuxtest::ScopedEnv off("NUX_PRINTER", "");
  EXPECT_EQ(b::FindPrintTarget().destination, "");  // set but empty: the spool folder
}

TEST(PrintTexts, FollowTheDesktopsLanguageAsTheBoxsButtonsDo) {
  b::PrintTarget office;
  office.destination = "Office";
  b::PrintOutcome refused;
  refused.written = true;
  refused.destination = "Office";
  struct Case {
    const char* lang;
    const char16_t* question;
    const char16_t* failure;
  } cases[] = {
      {"de_DE.UTF-8", u"Dokument drucken?\n\nDie Seiten gehen an den Drucker \"Office\".",
       u"Der Drucker \"Office\" hat die Seiten nicht angenommen"},
      {"en_GB.UTF-8", u"Print the document?\n\nThe pages go to the printer \"Office\".",
       u"The printer \"Office\" did not take the pages"},
      {"C.UTF-8", u"Print the document?", u"The printer"},
  };
  for (const Case& c : cases) {
    nuxtest::ScopedEnv all("LC_ALL", c.lang);
    EXPECT_EQ(b::PrintQuestion(office).rfind(c.question, 0), 0u) << c.lang;
    EXPECT_EQ(b::PrintFailureText(refused).rfind(c.failure, 0), 0u) << c.lang;
  }
}

TEST_F(PrintSystem, PagesGoToTheDestinationAsOneJobAndStayInTheSpoolWhenItRefuses) {
  nuxtest::ScopedEnv path("PATH", Path().c_str());
  std::u16string body;
  for (int i = 1; i <= 90; ++i) body += u"<p>Zeile " + nux::FromUtf8(std::to_string(i)) + u"</p>";
  Ref<Document> doc = Document::ParseHtml(u"<title>Sirius; $(rm -rf x) 'A'</title>" + body, u"about:blank");
  b::PageSetup setup{u"&w&b &p / &P", u"&u&b&d", u"0.98425", u"0.3937", u"0.3937", u"0.3937"};

  b::PrintOutcome out = b::PrintTo(*doc, setup, b::PrintTarget{"Office"});
  ASSERT_TRUE(out.written);
  EXPECT_TRUE(out.sent) << out.message;
  ASSERT_GE(out.job.pagePictures.size(), 2u);
  EXPECT_EQ(out.message, "request id is Office-7 (" + std::to_string(out.job.pagePictures.size()) + " file(s))");
  // One lp, every page in order, the title as one argument.
  std::string expected = "-d\nOffice\n-t\nSirius; $(rm -rf x) 'A'\n--\n";
  for (const std::string& p : out.job.pagePictures) expected += p + "\n";
  EXPECT_EQ(nuxtest::ReadFile(log_), expected);
  nux::gdi::Surface taken;
  ASSERT_TRUE(nux::gdi::ReadPng(bin_.path() + "/taken-2.png", taken));
  EXPECT_EQ(taken.width(), 816);
  // The print system has the pages: no picture of them is left in the spool.
  for (const std::string& p : out.job.pagePictures) EXPECT_FALSE(std::filesystem::exists(p)) << p;
  EXPECT_NE(b::PrintQuestion(b::PrintTarget{"Office"}).find(u"\"Office\""), std::u16string::npos);

  // A destination that refuses the job: the pages stay in the spool, and the text says where.
  nuxtest::WriteFile(bin_.path() + "/refuse", "");
  out = b::PrintTo(*doc, setup, b::PrintTarget{"Gone"});
  EXPECT_TRUE(out.written);
  EXPECT_FALSE(out.sent);
  EXPECT_EQ(out.message, "lp: The printer or class does not exist.");
  for (const std::string& p : out.job.pagePictures) EXPECT_TRUE(std::filesystem::exists(p)) << p;
  const std::string failure = nux::ToUtf8(b::PrintFailureText(out));
  EXPECT_NE(failure.find("\"Gone\" did not take the pages (lp: The printer or class does not exist.)"),
            std::string::npos) << failure;
  EXPECT_NE(failure.find(b::SpoolFolder()), std::string::npos) << failure;

  // No print system: the spool keeps the pages and lp is never asked; the question says where.
  std::filesystem::remove(log_);
  out = b::PrintTo(*doc, setup, b::PrintTarget{});
  EXPECT_TRUE(out.written);
  EXPECT_FALSE(out.sent);
  EXPECT_FALSE(std::filesystem::exists(log_));
  for (const std::string& p : out.job.pagePictures) EXPECT_TRUE(std::filesystem::exists(p)) << p;
  const std::string question = nux::ToUtf8(b::PrintQuestion(b::PrintTarget{}));
  EXPECT_NE(question.find("No printer is set up"), std::string::npos) << question;
  EXPECT_NE(question.find(b::SpoolFolder()), std::string::npos) << question;
}

}  // namespace
