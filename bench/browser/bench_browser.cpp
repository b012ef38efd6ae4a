// Benchmarks of the document model, on the generated model page (paragraphs, links, bold and
// italic runs, tables, lists, entities) of 1 MiB and of 2 MiB. Goals, and the program exits
// non-zero when one is missed:
//  1. parsing 1 MiB into our DOM (decoding, gumbo, copying the tree) costs at most 2x gumbo's
//     parse of the same bytes alone;
//  2. reading the body's innerHTML costs at most 0.5x gumbo alone, setting it at most 2x;
//  3. the DOM side of building a page (set the body, then read and write it back twice, as the
//     marking passes do) costs at most 6x gumbo alone, which leaves room within the 10x of
//     the whole page build;
//  4. innerHTML get and set are linear: the 2 MiB page costs at most 2.2x (get) and 2.4x (set)
//     the 1 MiB page.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "browser/dom.h"
#include "reference_page.h"

using nux::browser::Document;
using nux::browser::Ref;

namespace {

using benchtiming::Check;
using benchtiming::CpuSeconds;
using benchtiming::Figure;
using benchtiming::Ratio;

// The document of a page and its body's markup, with the repetitions that measure them.
struct Page {
  explicit Page(const std::string& html) : html(html) {
    doc = Document::Parse(html, u"file:///C:/HTML/bench.htm");
    markup = doc->body()->InnerHTML();
  }
  std::string html;
  Ref<Document> doc;
  std::u16string markup;

  double Gumbo() const { return benchpage::GumboAlone(html); }
  double ParseOnce() {
    Ref<Document> parsed;
    const double t = CpuSeconds([&] { parsed = Document::Parse(html, u"file:///C:/HTML/bench.htm"); });
    return t;  // the tree freed untimed
  }
  double Get() {
    std::u16string got;
    const double t = CpuSeconds([&] { got = doc->body()->InnerHTML(); });
    if (got.size() != markup.size()) std::printf("(innerHTML changed)\n");
    return t;
  }
  double Set() {
    return CpuSeconds([&] { doc->body()->SetInnerHTML(markup); });
  }
  // The DOM side of a page build: the body set, then read and written back twice.
  double Build() {
    return CpuSeconds([&] {
      doc->body()->SetInnerHTML(markup);
      for (int pass = 0; pass < 2; ++pass) doc->body()->SetInnerHTML(doc->body()->InnerHTML());
    });
  }
};

}  // namespace

int main() {
  benchtiming::CountingWarmUp() = 0;  // pages of a megabyte: no warm-up round when counting
  Page a(benchpage::MakeModelPage(1 << 20)), b(benchpage::MakeModelPage(2 << 20));
  // Each repetition measures all of them in turn, the 1 MiB and 2 MiB pages next to each other.
  const std::vector<Figure> f = benchtiming::InTurn({[&] { return a.Gumbo(); }, [&] { return a.ParseOnce(); },
                                                     [&] { return a.Get(); }, [&] { return b.Get(); },
                                                     [&] { return a.Set(); }, [&] { return b.Set(); },
                                                     [&] { return a.Build(); }, [&] { return b.Gumbo(); },
                                                     [&] { return b.ParseOnce(); }});
  const Figure &gumbo = f[0], &parse = f[1], &get = f[2], &get2 = f[3], &set = f[4], &set2 = f[5], &build = f[6];
  benchtiming::Info("1 MiB: gumbo alone (ms)", gumbo.Scaled(1e3));
  benchtiming::Info("1 MiB: DOM parse (ms)", parse.Scaled(1e3));
  benchtiming::Info("1 MiB: innerHTML get (ms)", get.Scaled(1e3));
  benchtiming::Info("1 MiB: innerHTML set (ms)", set.Scaled(1e3));
  benchtiming::Info("1 MiB: DOM side of a page build (ms)", build.Scaled(1e3));
  benchtiming::Info("2 MiB: gumbo alone (ms)", f[7].Scaled(1e3));
  benchtiming::Info("2 MiB: DOM parse (ms)", f[8].Scaled(1e3));
  benchtiming::Info("2 MiB: innerHTML get (ms)", get2.Scaled(1e3));
  benchtiming::Info("2 MiB: innerHTML set (ms)", set2.Scaled(1e3));
  // The ratios are judged on the instructions counted under callgrind.
  benchtiming::CountInChild("browser");
  bool ok = true;
  ok &= Check("DOM parse of 1 MiB / gumbo alone", Ratio(parse, gumbo), 2.0);
  ok &= Check("innerHTML get / gumbo alone", Ratio(get, gumbo), 0.5);
  ok &= Check("innerHTML set / gumbo alone", Ratio(set, gumbo), 2.0);
  ok &= Check("DOM side of a page build / gumbo alone", Ratio(build, gumbo), 6.0);
  ok &= Check("innerHTML get, 2 MiB / 1 MiB", Ratio(get2, get), 2.2);
  ok &= Check("innerHTML set, 2 MiB / 1 MiB", Ratio(set2, set), 2.4);
  return ok ? 0 : 1;
}
