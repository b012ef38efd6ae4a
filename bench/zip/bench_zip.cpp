// Benchmarks of the zip reader. Each prints its figures and the goal, and the program exits
// non-zero when a goal is missed:
//  1. every entry of a 64 MiB encrypted, deflated archive extracted to memory at least as fast
//     as `unzip -p -P <password> archive > /dev/null`, measured in turn by processor time;
//  2. stored entries extracted at memory speed, at least 1 GiB/s;
//  3. opening an archive of 10,000 entries and finding every entry by name costs O(n log n):
//     ten times the entries may cost at most 30 times as much (n log n gives about 13, n^2 100).
// Needs zip and unzip. Files go to a temporary folder that is removed afterwards.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "content/ResourceFile.h"
#include "fs/path.h"
#include "fs/root.h"
#include "zip/ZipArchive.h"
#include "zip_builder.h"

namespace {

namespace fs = std::filesystem;

using benchtiming::CpuSeconds;
using benchtiming::Figure;

// Processor seconds (user and system) of the child processes that ended during an action.
double ChildSeconds(const std::function<void()>& action) {
  auto now = [] {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
  };
  const double start = now();
  action();
  return now() - start;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

CString WindowsPath(const fs::path& path) { return CString(nux::fs::ToWindowsPath(path.string()).c_str()); }

// Extracts every entry into memory; returns the bytes produced.
unsigned long long ExtractEverything(const CString& archive, const char16_t* password) {
  CZipArchive zip;
  zip.Open(archive, CZipArchive::zipOpenReadOnly, 0);
  zip.SetPassword(password);
  unsigned long long total = 0;
  for (int i = 0; i < zip.GetCount(); ++i) {
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!zip.ExtractToBuffer(WORD(i), data, size, 0x10000)) {
      fprintf(stderr, "entry %d not extracted\n", i);
      exit(2);
    }
    total += size;
    free(data);
  }
  zip.Close();
  return total;
}

// Text-like data: words of a random vocabulary, which deflate to about a third.
std::string TextData(std::mt19937& random, size_t size) {
  std::vector<std::string> words;
  for (int i = 0; i < 4096; ++i) {
    std::string w;
    const int length = 2 + int(random() % 9);
    for (int k = 0; k < length; ++k) w += char('a' + random() % 26);
    words.push_back(w);
  }
  std::string s;
  s.reserve(size + 16);
  while (s.size() < size) {
    s += words[random() % words.size()];
    s += (random() % 12 == 0) ? '\n' : ' ';
  }
  s.resize(size);
  return s;
}

std::string RandomData(std::mt19937& random, size_t size) {
  std::string s(size, '\0');
  for (char& c : s) c = char(random());
  return s;
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "bench_zip_XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 2;
  const fs::path dir = pattern;
  nux::SetPlatformRoot((dir / "root").string());
  std::mt19937 random(20240506);
  bool ok = true;

  // 1. Encrypted, deflated: content grows until the archive holds at least 64 MiB.
  {
    const fs::path content = dir / "deflated";
    const size_t fileSize = 1 << 20;
    int files = 0;
    const fs::path archive = dir / "Encrypted.nux";
    for (; files < 200; ++files) {
      WriteFile(content / ("file" + std::to_string(files) + ".txt"), TextData(random, fileSize));
      if (files % 16 == 15) {
        const std::string command = "cd '" + content.string() + "' && zip -q -9 -P QuietOwlsDance '" +
                                    archive.string() + "' " + "file*.txt";
        fs::remove(archive);
        if (system(command.c_str()) != 0) return 2;
        if (fs::file_size(archive) >= (64u << 20)) {
          ++files;
          break;
        }
      }
    }
    const double archiveMiB = double(fs::file_size(archive)) / (1 << 20);
    const CString path = WindowsPath(archive);
    unsigned long long bytes = 0;
    const std::string unzip = "unzip -p -P QuietOwlsDance '" + archive.string() + "' > /dev/null";
    // Side by side, in turn; each by the processor time it took (ours on this thread, unzip's
    // in its process and the shell's).
    const std::vector<Figure> f = benchtiming::InTurn(
        {[&] { return CpuSeconds([&] { bytes = ExtractEverything(path, CResourceFile::kArchivePassword); }); },
         [&] {
           return ChildSeconds([&] {
             if (system(unzip.c_str()) != 0) exit(2);
           });
         }},
        5);
    const double mib = double(bytes) / (1 << 20);
    benchtiming::Info("encrypted deflated archive, ours (s)", f[0]);
    benchtiming::Info("encrypted deflated archive, unzip (s)", f[1]);
    std::printf("archive %.1f MiB, %.0f MiB extracted: ours %.0f MiB/s\n", archiveMiB, mib, mib / f[0].median());
    ok &= benchtiming::Check("encrypted deflated archive, ours / unzip", benchtiming::Ratio(f[0], f[1]), 1.0);
  }

  // 2. Stored entries: 64 MiB of incompressible data.
  {
    const fs::path content = dir / "stored";
    for (int i = 0; i < 64; ++i) WriteFile(content / ("file" + std::to_string(i) + ".raw"), RandomData(random, 1 << 20));
    const fs::path archive = dir / "Stored.nux";
    const std::string command = "cd '" + content.string() + "' && zip -q -0 '" + archive.string() + "' file*.raw";
    if (system(command.c_str()) != 0) return 2;
    const CString path = WindowsPath(archive);
    unsigned long long bytes = 0;
    const Figure f = benchtiming::InTurn({[&] {
      const double seconds = CpuSeconds([&] { bytes = ExtractEverything(path, nullptr); });
      return double(bytes) / (1u << 30) / seconds;
    }}, 5)[0];
    ok &= benchtiming::CheckAtLeast("stored entries at memory speed (GiB/s)", f, 1.0, "");
  }

  // 3. Open and find every entry of archives of 1,000 and 10,000 entries.
  {
    const int counts[2] = {1000, 10000};
    std::vector<std::function<double()>> measures;
    for (int k = 0; k < 2; ++k) {
      ziptest::Archive builder;
      auto names = std::make_shared<std::vector<CString>>();
      for (int i = 0; i < counts[k]; ++i) {
        ziptest::Entry e;
        e.name = "Folder" + std::to_string(random() % 97) + "/entry_" + std::to_string(random()) + "_" +
                 std::to_string(i) + ".dat";
        e.data = "x";
        e.method = 0;
        builder.entries.push_back(e);
        std::string windows = e.name;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        names->push_back(CString(nux::AnsiToWide(windows).c_str()));
      }
      const fs::path archive = dir / ("Many" + std::to_string(counts[k]) + ".nux");
      WriteFile(archive, builder.Build());
      const CString path = WindowsPath(archive);
      measures.push_back([path, names] {
        return CpuSeconds([&] {
          CZipArchive zip;
          zip.Open(path, CZipArchive::zipOpenReadOnly, 0);
          for (const CString& name : *names) {
            if (zip.FindFile(name) < 0) {
              fprintf(stderr, "entry not found\n");
              exit(2);
            }
          }
          zip.Close();
        });
      });
    }
    const std::vector<Figure> f = benchtiming::InTurn(measures);
    benchtiming::Info("open and find all of 1,000 entries (ms)", f[0].Scaled(1e3));
    benchtiming::Info("open and find all of 10,000 entries (ms)", f[1].Scaled(1e3));
    ok &= benchtiming::Check("open and find all: 10,000 / 1,000 entries", benchtiming::Ratio(f[1], f[0]), 30.0);
  }

  fs::remove_all(dir);
  return ok ? 0 : 1;
}
