// German and French words in every letter case, and what the dialect's comparisons, LIKE
// patterns and orderings find among them. Shared by the database layer's tests and the
// tests of the nuxsql command, so that both answer the same questions alike.
#pragma once

namespace collationcases {

struct Word {
  int id;
  const char* name;  // UTF-8
};

inline constexpr Word kWords[] = {
    {1, "Äquator"}, {2, "äquator"}, {3, "Aquator"},  {4, "Éclipse"}, {5, "eclipse"},
    {6, "Zenit"},   {7, "Straße"},  {8, "Øresund"},  {9, "Orion"},   {10, "Bär"},
    {11, "Bar"},    {12, "ÄQUATOR"}, {13, "Ekliptik"}, {14, "BÄR"},
    // Characters the language order ignores still count: the empty text, a control character
    // only, a soft hyphen. A decomposed "Bär" (a + combining diaeresis) is the composed one.
    {15, ""}, {16, "\x7f"}, {17, "A\u00ADquator"}, {18, "Ba\u0308r"}, {19, "grosser Hund"},
    // A Thai vowel written before its consonant sorts after it (the order joins the two).
    {20, "\u0E40\u0E01"},
};

// The whole table in the order of text; equal texts keep the order they were stored in.
inline constexpr const char* kOrdered =
    ",\x7f,Aquator,A\u00ADquator,Äquator,äquator,ÄQUATOR,Bar,Bär,BÄR,Ba\u0308r,eclipse,Éclipse,Ekliptik,grosser Hund,"
    "Øresund,Orion,Straße,Zenit,\u0E40\u0E01";

struct Case {
  const char* condition;  // a WHERE condition on Name, UTF-8
  const char* names;      // what it selects, ordered by Name, comma-separated
};

inline constexpr Case kCases[] = {
    {"Name = 'äquator'", "Äquator,äquator,ÄQUATOR"},
    {"Name = 'ÄQUATOR'", "Äquator,äquator,ÄQUATOR"},
    {"Name = 'aquator'", "Aquator"},  // accents are kept apart
    {"Name = 'ÉCLIPSE'", "Éclipse"},
    {"Name = 'øresund'", "Øresund"},
    {"Name = 'STRAẞE'", "Straße"},  // the capital sharp s
    // ß is ss, in every comparison and pattern alike.
    {"Name = 'Strasse'", "Straße"},
    {"Name LIKE 'strass*'", "Straße"},
    {"Name LIKE 'STRAß*'", "Straße"},
    {"Name LIKE 'großer*'", "grosser Hund"},
    {"Name = 'GROẞER HUND'", "grosser Hund"},
    // Decomposed text is its composed form, in the values and in the statement.
    {"Name = 'bär'", "Bär,BÄR,Ba\u0308r"},
    {"Name = 'ba\u0308r'", "Bär,BÄR,Ba\u0308r"},
    {"Name LIKE 'BA\u0308*'", "Bär,BÄR,Ba\u0308r"},
    {"Name LIKE 'b[ä]r'", "Bär,BÄR,Ba\u0308r"},
    // A text of ignored characters equals only itself; a pattern and its widened form agree.
    {"Name = '' OR Name = 'Zenit'", ",Zenit"},
    {"Name = '\x7f'", "\x7f"},
    {"Name LIKE '\x7f'", "\x7f"},
    {"Name LIKE '\x7f*'", "\x7f"},
    {"Name = '\x01'", ""},
    {"Name = 'a\u00ADquator'", "A\u00ADquator"},
    {"Name LIKE 'a\u00ADquator*'", "A\u00ADquator"},
    {"Name LIKE 'aquator*'", "Aquator"},
    {"Name <> 'äquator'",
     ",\x7f,Aquator,A\u00ADquator,Bar,Bär,BÄR,Ba\u0308r,eclipse,Éclipse,Ekliptik,grosser Hund,Øresund,Orion,Straße,Zenit,"
     "\u0E40\u0E01"},
    {"Name < 'b'", ",\x7f,Aquator,A\u00ADquator,Äquator,äquator,ÄQUATOR"},
    {"Name > 'orion'", "Straße,Zenit,\u0E40\u0E01"},
    {"Name BETWEEN 'bar' AND 'ECLIPSE'", "Bar,Bär,BÄR,Ba\u0308r,eclipse"},
    {"Name IN ('bär', 'ØRESUND')", "Bär,BÄR,Ba\u0308r,Øresund"},
    {"Name NOT IN ('bär', 'äquator', 'zenit')",
     ",\x7f,Aquator,A\u00ADquator,Bar,eclipse,Éclipse,Ekliptik,grosser Hund,Øresund,Orion,Straße,\u0E40\u0E01"},
    {"Name LIKE 'é*'", "Éclipse"},
    {"Name LIKE 'Ä*'", "Äquator,äquator,ÄQUATOR"},
    {"Name LIKE 'bä?'", "Bär,BÄR,Ba\u0308r"},
    {"Name LIKE '*QUATOR'", "Aquator,A\u00ADquator,Äquator,äquator,ÄQUATOR"},
    {"Name LIKE '[a-b]*'", "Aquator,A\u00ADquator,Äquator,äquator,ÄQUATOR,Bar,Bär,BÄR,Ba\u0308r"},
    {"Name LIKE '[!a-d]*'", "\x7f,eclipse,Éclipse,Ekliptik,grosser Hund,Øresund,Orion,Straße,Zenit,\u0E40\u0E01"},
    {"Name LIKE 'STRA?E'", "Straße"},
    {"Name LIKE 'ÄQUATOR'", "Äquator,äquator,ÄQUATOR"},
    {"NOT Name LIKE 'e*'",
     ",\x7f,Aquator,A\u00ADquator,Äquator,äquator,ÄQUATOR,Bar,Bär,BÄR,Ba\u0308r,Éclipse,grosser Hund,Øresund,Orion,"
     "Straße,Zenit,\u0E40\u0E01"},
    {"Name > 'zenit'", "\u0E40\u0E01"},
    // A pattern that begins with that vowel finds it as the plain comparison of the pattern does.
    {"Name LIKE '\u0E40*'", "\u0E40\u0E01"},
    {"Name & '' LIKE '\u0E40*'", "\u0E40\u0E01"},
};

}  // namespace collationcases
