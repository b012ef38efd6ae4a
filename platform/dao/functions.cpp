// The functions of the engine's dialect that SQLite has no like of, registered on every
// connection: FIRST and LAST of a group, UCase and LCase of every letter, and Format of dates.
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "base/codepage.h"
#include "base/textcase.h"
#include "com/oleauto.h"
#include "dao/impl.h"

namespace nux::dao {

namespace {

// ---- FIRST and LAST ---------------------------------------------------------------

// The value kept by FIRST or LAST: a copy of one record's value (Null included).
struct Kept {
  sqlite3_value* value;
  bool any;
};

void KeepValue(sqlite3_context* ctx, sqlite3_value* value, bool replace) {
  auto* kept = static_cast<Kept*>(sqlite3_aggregate_context(ctx, sizeof(Kept)));
  if (!kept) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  if (kept->any && !replace) return;
  sqlite3_value* copy = sqlite3_value_dup(value);
  if (!copy) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  sqlite3_value_free(kept->value);
  kept->value = copy;
  kept->any = true;
}

void FirstStep(sqlite3_context* ctx, int, sqlite3_value** argv) { KeepValue(ctx, argv[0], false); }
void LastStep(sqlite3_context* ctx, int, sqlite3_value** argv) { KeepValue(ctx, argv[0], true); }

void KeptFinal(sqlite3_context* ctx) {
  auto* kept = static_cast<Kept*>(sqlite3_aggregate_context(ctx, 0));
  if (!kept || !kept->any) {
    sqlite3_result_null(ctx);
    return;
  }
  sqlite3_result_value(ctx, kept->value);
  sqlite3_value_free(kept->value);
  kept->value = nullptr;
}

// ---- UCase and LCase --------------------------------------------------------------

// A value that is no text (a number, a date) is changed as its text; Null stays Null.
void ChangeCase(sqlite3_context* ctx, sqlite3_value* value, bool upper) {
  if (sqlite3_value_type(value) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  if (!text) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  std::string_view in(text, size_t(sqlite3_value_bytes(value)));
  std::string out = upper ? nux::ToUpperUtf8(in) : nux::ToLowerUtf8(in);
  sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

void UpperFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { ChangeCase(ctx, argv[0], true); }
void LowerFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { ChangeCase(ctx, argv[0], false); }

// ---- Format of dates ----------------------------------------------------------------

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool StartsNoCase(std::string_view s, size_t at, std::string_view word) {
  if (s.size() - at < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    if (nux::LowerAscii(s[at + k]) != nux::LowerAscii(word[k])) return false;
  }
  return true;
}

// The named formats, in the general (United States) order of the database.
std::string_view NamedFormat(std::string_view format) {
  struct Named {
    const char* name;
    const char* pattern;
  };
  static const Named named[] = {
      {"General Date", "m/d/yyyy h:nn:ss AM/PM"}, {"Long Date", "dddd, mmmm d, yyyy"},
      {"Medium Date", "dd-mmm-yy"},               {"Short Date", "m/d/yyyy"},
      {"Long Time", "h:nn:ss AM/PM"},              {"Medium Time", "hh:nn AM/PM"},
      {"Short Time", "hh:nn"},
  };
  for (const Named& n : named) {
    if (format.size() == std::strlen(n.name) && StartsNoCase(format, 0, n.name)) return n.pattern;
  }
  return format;
}

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The date's text in the pattern: d dd ddd dddd, m mm mmm mmmm (minutes right after an
// hour or before seconds), yy yyyy, h hh, n nn, s ss, AM/PM am/pm A/P a/p; "text" and \c are literal, and so
// is every other character.
std::string FormatDate(const UDATE& u, std::string_view pattern) {
  const SYSTEMTIME& t = u.st;
  const bool twelve = pattern.find("AM/PM") != std::string_view::npos || pattern.find("am/pm") != std::string_view::npos ||
                      pattern.find("A/P") != std::string_view::npos || pattern.find("a/p") != std::string_view::npos;
  std::string out;
  bool afterHour = false;
  size_t i = 0;
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < pattern.size() && nux::LowerAscii(pattern[i + n]) == c) ++n;
    return n;
  };
  while (i < pattern.size()) {
    const char c = pattern[i];
    const char lower = nux::LowerAscii(c);
    if (c == '"') {
      size_t end = pattern.find('"', i + 1);
      if (end == std::string_view::npos) end = pattern.size();
      out += pattern.substr(i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    if (c == '\\' && i + 1 < pattern.size()) {
      out += pattern[i + 1];
      i += 2;
      continue;
    }
    if (StartsNoCase(pattern, i, "AM/PM")) {
      const bool upper = c == 'A';
      out += t.wHour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
      i += 5;
      continue;
    }
    if (StartsNoCase(pattern, i, "A/P")) {
      const bool upper = c == 'A';
      out += t.wHour < 12 ? (upper ? "A" : "a") : (upper ? "P" : "p");
      i += 3;
      continue;
    }
    size_t n = 0;
    switch (lower) {
      case 'd':
        n = run('d');
        if (n == 1) out += std::to_string(t.wDay);
        else if (n == 2) out += Two(t.wDay);
        else if (n == 3) out += std::string(kDays[t.wDayOfWeek % 7]).substr(0, 3);
        else out += kDays[t.wDayOfWeek % 7];
        afterHour = false;
        break;
      case 'm': {
        n = run('m');
        // Minutes right after an hour or right before seconds ("hh:mm", "mm:ss").
        size_t next = i + n;
        while (next < pattern.size() && (pattern[next] == ':' || pattern[next] == ' ')) ++next;
        const bool beforeSeconds = next < pattern.size() && nux::LowerAscii(pattern[next]) == 's';
        if ((afterHour || beforeSeconds) && n <= 2) {
          out += n == 1 ? std::to_string(t.wMinute) : Two(t.wMinute);
        } else if (n == 1) {
          out += std::to_string(t.wMonth);
        } else if (n == 2) {
          out += Two(t.wMonth);
        } else if (n == 3) {
          out += std::string(kMonths[(t.wMonth + 11) % 12]).substr(0, 3);
        } else {
          out += kMonths[(t.wMonth + 11) % 12];
        }
        afterHour = false;
        break;
      }
      case 'y':
        n = run('y');
        if (n <= 2) out += Two(t.wYear % 100);
        else out += std::to_string(t.wYear);
        afterHour = false;
        break;
      case 'h': {
        n = run('h');
        int hour = t.wHour;
        if (twelve) hour = hour % 12 == 0 ? 12 : hour % 12;
        out += n == 1 ? std::to_string(hour) : Two(hour);
        afterHour = true;
        break;
      }
      case 'n':
        n = run('n');
        out += n == 1 ? std::to_string(t.wMinute) : Two(t.wMinute);
        afterHour = false;
        break;
      case 's':
        n = run('s');
        out += n == 1 ? std::to_string(t.wSecond) : Two(t.wSecond);
        afterHour = false;
        break;
      default:
        out += c;
        n = 1;
        // A separator between the hour and its minutes keeps "mm" the minutes.
        if (c != ':' && c != ' ') afterHour = false;
        break;
    }
    i += n;
  }
  return out;
}

// Format(value[, pattern]): a date (a stored date, or a text that reads as one) in the
// pattern; any other value as its text; Null stays Null.
void FormatFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  sqlite3_value* value = argv[0];
  const int type = sqlite3_value_type(value);
  if (type == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const char* patternText = argc > 1 ? reinterpret_cast<const char*>(sqlite3_value_text(argv[1])) : nullptr;
  std::string_view pattern = patternText ? NamedFormat(patternText) : std::string_view();
  double date = 0;
  bool isDate = false;
  if (!pattern.empty()) {
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
      date = sqlite3_value_double(value);
      isDate = std::isfinite(date);
    } else if (type == SQLITE_TEXT) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      isDate = text && ParseDateText(nux::FromUtf8(text), date);
    }
  }
  UDATE u{};
  if (isDate && VarUdateFromDate(date, 0, &u) == S_OK) {
    std::string out = FormatDate(u, pattern);
    sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  if (!text) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  sqlite3_result_text(ctx, text, sqlite3_value_bytes(value), SQLITE_TRANSIENT);
}

}  // namespace

void RegisterDialectFunctions(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function_v2(db, "nux_first", 1, SQLITE_UTF8, nullptr, nullptr, FirstStep, KeptFinal, nullptr);
  sqlite3_create_function_v2(db, "nux_last", 1, SQLITE_UTF8, nullptr, nullptr, LastStep, KeptFinal, nullptr);
  sqlite3_create_function_v2(db, "nux_ucase", 1, flags, nullptr, UpperFunction, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "nux_lcase", 1, flags, nullptr, LowerFunction, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "nux_format", 1, flags, nullptr, FormatFunction, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "nux_format", 2, flags, nullptr, FormatFunction, nullptr, nullptr, nullptr);
}

}  // namespace nux::dao
