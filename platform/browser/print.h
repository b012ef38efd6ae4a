// Printing of documents: the print engine's header and footer codes, and print jobs written
// into the platform's spool folder (<platform root>/spool), where tests and hosts read them,
// and from there handed to the desktop's print system where it has one.
//
// A job is a UTF-8 text file "job-NNNN.prn": the title, address and margins, then each page
// with its header line, its lines of the document's rendered text and its footer line. A page
// holds (11 - top - bottom margin in inches) * 6 - 2 lines of text, at least one; a line holds
// (8.5 - left - right margin) * 12 characters, at least ten (longer lines wrap at a blank
// where there is one).
#pragma once

#include <string>
#include <vector>

#include "browser/dom.h"

namespace nux::browser {

struct PageSetup {
  std::u16string header;
  std::u16string footer;
  // Margins in inches, as text (the page-setup values are stored so).
  std::u16string marginLeft = u"0.75", marginTop = u"0.75", marginRight = u"0.75", marginBottom = u"0.75";
};

struct HeaderParts {
  std::u16string left, centre, right;
};

// Expands the codes: &w the title, &u the address, &d the date (M/D/YYYY, local time), &p the
// page number, &P the number of pages, && an ampersand; &b breaks into the next part: text
// before the first &b is left-aligned, with one &b the rest is right-aligned, with two the
// middle part is centred and the rest right-aligned. Other codes stay as they are.
HeaderParts ExpandPrintCodes(std::u16string_view codes, std::u16string_view title, std::u16string_view address,
                             int page, int pages);

struct PrintJob {
  std::string path;  // Linux path of the job file
  int pages = 0;
  // Each printed page as a picture beside the job file ("job-NNNN-pK.png"): the page laid out
  // at the paper's width (8.5 x 11 inches at 96 dots per inch) inside the margins, with its
  // header and footer in the top and bottom margins.
  std::vector<std::string> pagePictures;
};

// Lays out the document's rendered text (document's title and address for the codes) and
// writes the job and its page pictures. False when the spool folder or a file cannot be
// written; nothing of the job is then left behind.
bool PrintDocument(const Document& doc, const PageSetup& setup, PrintJob* job = nullptr);

// Where printed pages go. NUX_PRINTER names the print system's destination; set but empty, the
// pages stay in the spool folder; unset, the print system's default destination (`lpstat -d`)
// takes them, and without a print system (no lpstat, or no default) they stay in the spool.
struct PrintTarget {
  std::string destination;  // "" for the spool folder
};
PrintTarget FindPrintTarget();
// The print system's default destination as `lpstat -d` names it; "" when there is none.
std::string DefaultPrintDestination();
// Hands the page pictures to the destination as one job (`lp -d DEST -t TITLE -- PAGES...`,
// bounded in time). False when lp could not start, failed or did not finish; *message then
// says why, else what lp answered (its request id).
bool SubmitPrintJob(const std::string& destination, const std::string& title, const std::vector<std::string>& pages,
                    std::string* message);

struct PrintOutcome {
  bool written = false;  // the job and its pages were made
  bool sent = false;     // the print system took the pages; their pictures are gone from the spool
  std::string destination, message;
  PrintJob job;
};
// Prints the document to the target: writes the job into the spool and, for a destination,
// hands its pages to the print system; pages the print system did not take stay in the spool.
PrintOutcome PrintTo(const Document& doc, const PageSetup& setup, const PrintTarget& target);
// The question before printing, saying where the pages will go.
std::u16string PrintQuestion(const PrintTarget& target);
// What went wrong, for a print whose pages were not taken or not written.
std::u16string PrintFailureText(const PrintOutcome& outcome);

std::string SpoolFolder();
// Writes the page pictures of a print (see PrintJob); the paths of the files written, empty
// when one could not be written.
std::vector<std::string> PrintPagePictures(const Document& doc, const PageSetup& setup, const std::string& jobPath);
// Linux paths of the jobs in the spool folder, oldest first.
std::vector<std::string> SpoolJobs();

}  // namespace nux::browser
