// Benchmarks of Jet files. A content database of 50 MB in the Jet 4 format (the content's
// tables: 5,800 pages with their HTML and search text as memos, look-up and name tables of
// 20,000 records, written by the tests' page writer) is opened as the library opens it
// (exclusive, read-only, with its password). Goals, and the program exits non-zero when one is
// missed:
//  1. the first open, which imports the file in the helper program, takes at most 1 s;
//  2. an open from the cache takes at most 1.2x the open of the same content as an SQLite file
//     (the import itself, given the password as our own tools give it).
// Each figure is the median of repeated runs, each run of the one taken in turn with a run of
// the other, printed with the smallest and largest run.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/wstr.h"
#include "bench_root.h"
#include "bench_timing.h"
#include "dao/dao.h"
#include "fs/path.h"
#include "jetwriter.h"

namespace {

benchroot::EarlyRoot root("jet");

constexpr char16_t kPassword[] = u"7C0E91AF3B58";

std::u16string Text(const char* prefix, int i) { return nux::FromUtf8(prefix + std::to_string(i)); }

std::u16string Words(int i, size_t chars) {
  static const char16_t* const kWords[] = {u"Stern ", u"Größe ", u"étoile ", u"Helligkeit ", u"<b>Nebel</b> ",
                                           u"Galaxie ", u"Entfernung ", u"Lichtjahre ", u"Spektralklasse "};
  std::u16string out;
  for (int k = i; out.size() < chars; ++k) out += kWords[k % 9];
  out.resize(chars);
  return out;
}

std::string Content() {
  namespace jw = jetwriter;
  std::vector<jw::Table> tables(3);
  jw::Table& pages = tables[0];
  pages.name = u"SV_MODULE";
  pages.columns = {{u"ID", jw::Type::Long},         {u"ID_QBZ_SV", jw::Type::Text, 50}, {u"ID_TPL", jw::Type::Text, 10},
                   {u"SV_MODULE", jw::Type::Text, 10}, {u"proper_name", jw::Type::Text, 255}, {u"HTML", jw::Type::Memo},
                   {u"File", jw::Type::Text, 255},   {u"DC_ADC_EN", jw::Type::Text, 255}, {u"DC_ADC_DE", jw::Type::Text, 255},
                   {u"DC_ADC_FR", jw::Type::Text, 255}, {u"SearchText", jw::Type::Memo}};
  for (int i = 1; i <= 5800; ++i) {
    pages.rows.push_back({jw::Value::Int(i), jw::Value::Str(Text("dict", i)), jw::Value::Str(u"DICT"), jw::Value::Str(u"dict"),
                          jw::Value::Str(Text("Objekt ", i)), jw::Value::Str(Words(i, 1500 + size_t(i % 7) * 100)),
                          i % 3 ? jw::Value::Null() : jw::Value::Str(Text("pic", i) + u".jpg"),
                          jw::Value::Str(Text("object ", i)), jw::Value::Str(Text("Objekt ", i)),
                          jw::Value::Str(Text("objet ", i)), jw::Value::Str(Words(i + 3, 800))});
  }
  jw::Table& ref = tables[1];
  ref.name = u"SV_LookUp_Table_Ref";
  ref.columns = {{u"ID_QBZ_SV", jw::Type::Text, 50}, {u"SV_TypeId_Lookup", jw::Type::Text, 10},
                 {u"SV_objectId_Lookup", jw::Type::Long}, {u"DC_objectId_Lookup", jw::Type::Long},
                 {u"PG_objectId_Lookup", jw::Type::Long}, {u"RB_objectId_Lookup", jw::Type::Long},
                 {u"HP_objectId_Lookup", jw::Type::Long}};
  jw::Table& lang = tables[2];
  lang.name = u"SV_LookUp_Table_Lang";
  lang.columns = {{u"ID_QBZ_SV", jw::Type::Text, 50}, {u"proper_name", jw::Type::Text, 255}};
  for (int i = 1; i <= 20000; ++i) {
    ref.rows.push_back({jw::Value::Str(Text("NSTR", i)), jw::Value::Str(u"NSTR"), jw::Value::Int(i), jw::Value::Int(i % 10000),
                        jw::Value::Null(), jw::Value::Int(0), jw::Value::Null()});
    lang.rows.push_back({jw::Value::Str(Text("NSTR", i)), jw::Value::Str(Text("Stern Nummer ", i))});
  }
  std::ifstream model(std::string(NUX_JET_FIXTURES) + "/password_V2003_no-password.mdb", std::ios::binary);
  std::string page0(4096, '\0');
  model.read(page0.data(), std::streamsize(page0.size()));
  return jw::WriteJet4(tables, page0, kPassword);
}

void OpenClose(const std::u16string& path) {
  CDaoDatabase db;
  db.Open(path.c_str(), TRUE, TRUE, (std::u16string(u";pwd=") + kPassword).c_str());
  db.Close();
}

// The runs of a figure.
benchtiming::Figure Of(std::vector<double> runs) {
  benchtiming::Figure f;
  f.samples = std::move(runs);
  return f;
}

}  // namespace

int main() {
  if (root.path.empty()) return 1;
  const std::string cache = root.path + "/cache";
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  const std::string jetFile = root.path + "/Content.mdb";
  {
    const std::string bytes = Content();
    std::ofstream(jetFile, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  struct stat info {};
  ::stat(jetFile.c_str(), &info);
  const std::u16string jet = nux::fs::ToWindowsPath(jetFile);
  bool ok = true;
  try {
    // 1. The import: the cache emptied before each run (the file itself stays in the page cache).
    std::vector<double> imports;
    for (int run = 0; run < 5; ++run) {
      benchtiming::Shell("rm -rf '" + cache + "'");
      imports.push_back(benchtiming::Seconds([&] { OpenClose(jet); }));
    }
    std::printf("import of a %.0f MB Jet 4 content database\n", double(info.st_size) / 1e6);
    ok &= benchtiming::Check("import (s)", Of(imports), 1.0, "s");

    // 2. The open from the cache against the SQLite file of the same content.
    std::string imported;
    for (const auto& entry : std::vector<std::string>{cache + "/nux"}) {
      const std::string list = root.path + "/list.txt";
      benchtiming::Shell("ls '" + entry + "' > '" + list + "'");
      std::ifstream in(list);
      std::getline(in, imported);
      imported = entry + "/" + imported;
    }
    const std::string sqliteFile = root.path + "/Content.db";
    benchtiming::Shell("cp '" + imported + "' '" + sqliteFile + "'");
    const std::u16string sqlite = nux::fs::ToWindowsPath(sqliteFile);
    {
      CDaoDatabase db;
      db.Open(sqlite.c_str(), TRUE, FALSE, u"");
      db.NewPassword(u"", kPassword);
    }
    // For information: the same SQLite file without a password (no hash to check at the open).
    const std::string bareFile = root.path + "/Bare.db";
    benchtiming::Shell("cp '" + imported + "' '" + bareFile + "'");
    const std::u16string bare = nux::fs::ToWindowsPath(bareFile);
    std::vector<double> cached, plain, ratios, unprotected;
    for (int run = 0; run < 21; ++run) {
      const double c = benchtiming::Seconds([&] { OpenClose(jet); });
      const double p = benchtiming::Seconds([&] { OpenClose(sqlite); });
      cached.push_back(c);
      plain.push_back(p);
      ratios.push_back(c / p);
      unprotected.push_back(benchtiming::Seconds([&] {
        CDaoDatabase db;
        db.Open(bare.c_str(), TRUE, TRUE, u"");
      }));
    }
    // The first run of each warms up.
    for (std::vector<double>* runs : {&cached, &plain, &ratios, &unprotected}) runs->erase(runs->begin());
    benchtiming::Info("open from the cache (ms)", Of(cached).Scaled(1e3));
    benchtiming::Info("open of the SQLite file (ms)", Of(plain).Scaled(1e3));
    benchtiming::Info("(the SQLite file without its password (ms))", Of(unprotected).Scaled(1e3));
    ok &= benchtiming::Check("open from the cache / the SQLite file", Of(ratios), 1.2);
  } catch (CException* e) {
    WCHAR text[512] = {};
    e->GetErrorMessage(text, 512);
    std::fprintf(stderr, "bench_jet: %s\n", nux::ToUtf8(text).c_str());
    e->Delete();
    return 1;
  }
  return ok ? 0 : 1;
}
