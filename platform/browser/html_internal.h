// Parsing and serialisation helpers shared by the files of the document model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browser/dom.h"

namespace nux::browser::detail {

// Tag code (GumboTag) of a name in any case; GUMBO_TAG_UNKNOWN for others.
int TagOf(std::u16string_view name);
// The capitalised name of a known tag code.
const std::u16string& TagName(int tag);

bool IsBlockTag(int tag);       // a block boundary in the text model
bool IsHiddenTag(int tag);      // not part of the rendered text
bool IsPreformattedTag(int tag);  // white space kept in the text model

// HTML's parsing rules, which hold for elements of the HTML namespace only (an <svg>'s STYLE
// or TEXTAREA is an ordinary element of its own namespace):
bool IsVoidElement(const Element& e);        // no end tag, no children (BR, IMG, INPUT, ...)
bool HoldsRawText(const Element& e);         // text read and written as it stands (SCRIPT, STYLE, XMP, ...)
bool DropsLeadingNewline(const Element& e);  // the parser drops a line feed just after the start tag
bool IsPlaintext(const Element& e);          // the rest of the input is its text

// How markup carries a character of text or of an attribute value. The parser replaces raw
// C0 and C1 controls (other than blanks) and noncharacters with U+FFFD, so those are written
// as numeric references, which it reads back as the character. No markup gives U+0000, a lone
// surrogate or a C1 control that a reference maps to a Windows-1252 character (&#128; is the
// euro sign): those are written as U+FFFD, what a parse would make of them in any form.
enum class Carry : uint8_t { Self, Reference, Replaced };
Carry CarryOf(char32_t c);
// True for the UTF-16 units that may start a character that is not carried as itself (a quick
// test before the full one).
inline bool MayNeedCarrying(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c >= 0xD800; }
// Appends the code point as a decimal character reference ("&#1;").
void AppendReference(char32_t c, std::u16string& out);

// Text file bytes as UTF-8 for the parser (see Document::Parse).
std::string DecodeToUtf8(std::string_view bytes);

// The <HTML> element of a parsed document (a HEAD and a BODY always present); the document's
// quirks mode (GumboQuirksModeEnum: 0 none, 1 quirks, 2 limited quirks) when asked for.
Ref<Element> ParseDocument(std::string_view utf8, int* quirksMode = nullptr);
// The nodes of a fragment parsed in the context of the element (its tag and namespace; a DIV
// when null), in the quirks mode of the document they go into.
std::vector<Ref<Node>> ParseFragment(std::u16string_view html, const Element* context, int quirksMode = 0);

void SerializeNode(const Node& node, std::u16string& out);
// With `childStarts`, where each child's markup starts in `out` (none for an element that holds
// raw text).
void SerializeChildren(const Element& element, std::u16string& out, std::vector<size_t>* childStarts = nullptr);
void AppendEscapedText(std::u16string_view text, std::u16string& out);
void AppendOpenTag(const Element& element, std::u16string& out);
void AppendCloseTag(const Element& element, std::u16string& out);  // nothing for void elements

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace nux::browser::detail
