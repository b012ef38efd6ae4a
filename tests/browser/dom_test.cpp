// The document model: parsing, serialisation of innerHTML, look-ups, attributes and addresses.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "browser/dom.h"
#include "browser/textmodel.h"
#include "browser/url.h"
#include "fs/wholefile.h"
#include "test_support.h"

using nux::browser::Document;
using nux::browser::Element;
using nux::browser::Ref;

namespace {

Ref<Document> Page(std::u16string_view body, std::u16string url = u"file:///C:/Program%20Files/Sv/HTML/page.htm") {
  Ref<Document> doc = Document::ParseHtml(u"<html><head><title>T</title></head><body></body></html>", std::move(url));
  doc->body()->SetInnerHTML(body);
  return doc;
}

std::string Fixture(const char* name) { return nuxtest::ReadFile(nuxtest::SourceDir() + "/fixtures/" + name); }

TEST(Serialisation, WritesTheControlsForm) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"<p>Hello</p>", u"<P>Hello</P>"},
      {u"<a href=\"x.htm\">x</a>", u"<A href=x.htm>x</A>"},
      {u"<a HREF=\"my file.htm\" target=_top>y</a>", u"<A HREF=\"my file.htm\" target=_top>y</A>"},
      {u"<img src='BM3.bmp'>", u"<IMG src=BM3.bmp>"},
      {u"<SPAN class=Search ID=Search>star</SPAN>", u"<SPAN class=Search ID=Search>star</SPAN>"},
      {u"<SPAN class=Bookmark3><A name=Bookmark17></A><IMG SRC='BM3.bmp'>t</SPAN>",
       u"<SPAN class=Bookmark3><A name=Bookmark17></A><IMG SRC=BM3.bmp>t</SPAN>"},
      {u"a &amp; b &lt;c&gt; d&nbsp;e \"q\"", u"a &amp; b &lt;c&gt; d&nbsp;e \"q\""},
      {u"x<br>y<br/>z", u"x<BR>y<BR>z"},
      {u"<input type=checkbox checked name=\"\">", u"<INPUT type=checkbox checked name>"},
      {u"<div title='a\"b &amp; c'>d</div>", u"<DIV title=\"a&quot;b &amp; c\">d</DIV>"},
      {u"<!-- note -->", u"<!-- note -->"},
      {u"<script>if (a<b && c>d) x();</script>", u"<SCRIPT>if (a<b && c>d) x();</SCRIPT>"},
      {u"<pre>\n\nline</pre>", u"<PRE>\n\nline</PRE>"},
      {u"<table><tr><td width=100%>1</td></tr></table>",
       u"<TABLE><TBODY><TR><TD width=\"100%\">1</TD></TR></TBODY></TABLE>"},
      {u"<p>one<p>two", u"<P>one</P><P>two</P>"},
      {u"<b><i>x</b>y</i>", u"<B><I>x</I></B><I>y</I>"},
      {u"<font color=#ff0000>r</font>", u"<FONT color=\"#ff0000\">r</FONT>"},
      {u"Stra\u00DFe \u00E4 &euro;", u"Stra\u00DFe \u00E4 \u20AC"},
      {u"<custom-tag data-x=1>t</custom-tag>", u"<CUSTOM-TAG data-x=1>t</CUSTOM-TAG>"},
      {u"{<a href=\"SVID,12\">x</a>}", u"{<A href=\"SVID,12\">x</A>}"},
      // The text at the end of a form stays in it; "</form>" in comments and scripts is text.
      {u"<form>x <b>y</b> z</FORM >w", u"<FORM>x <B>y</B> z</FORM>w"},
      {u"<!-- </form> --><script>'</form>'</script><textarea></form></textarea>",
       u"<!-- </form> --><SCRIPT>'</form>'</SCRIPT><TEXTAREA>&lt;/form&gt;</TEXTAREA>"},
  };
  for (const Case& c : cases) {
    Ref<Document> doc = Page(c.in);
    EXPECT_EQ(doc->body()->InnerHTML(), c.out) << nux::ToUtf8(c.in);
  }
}

// Writing the markup back and reading it again gives the same text, over whole pages.
TEST(Serialisation, IsIdempotentOverSamplePages) {
  for (const char* name : {"reference.htm", "messy.htm", "template.htm"}) {
    Ref<Document> doc = Document::Parse(Fixture(name), u"file:///C:/x.htm");
    ASSERT_TRUE(doc->body()) << name;
    std::u16string first = doc->body()->InnerHTML();
    ASSERT_FALSE(first.empty() && std::string(name) != "template.htm") << name;
    doc->body()->SetInnerHTML(first);
    std::u16string second = doc->body()->InnerHTML();
    EXPECT_EQ(first, second) << name;
    doc->body()->SetInnerHTML(second);
    EXPECT_EQ(doc->body()->InnerHTML(), second) << name;
    // The whole document too.
    Ref<Document> again = Document::ParseHtml(doc->documentElement()->OuterHTML(), u"about:blank");
    EXPECT_EQ(again->documentElement()->OuterHTML(), doc->documentElement()->OuterHTML()) << name;
  }
}

struct FixedPointCase {
  const char16_t* in;
  const char16_t* first;  // the first reading, where it matters; null: only the fixed point
};

// The body set to the markup, read, written back and read again twice: every reading is the
// first, and the first is `first` when given.
void ExpectFixedPoint(std::u16string_view in, const char16_t* first) {
  Ref<Document> doc = Page(in);
  const std::u16string read = doc->body()->InnerHTML();
  if (first != nullptr) {
    EXPECT_EQ(read, first) << nux::ToUtf8(in);
  }
  for (int round = 0; round < 2; ++round) {
    doc->body()->SetInnerHTML(read);
    EXPECT_EQ(doc->body()->InnerHTML(), read) << nux::ToUtf8(in) << " round " << round;
  }
}

// Writing the markup back gives the same markup, whatever the page held: set(get()) is the
// identity, so offsets into the markup (bookmark positions) survive every write-back.
TEST(Serialisation, IsAFixedPointOfTheParser) {
  const FixedPointCase cases[] = {
      // Character references of every kind.
      {u"&amp; &lt; &gt; &quot; &apos; &nbsp; &copy; &#65; &#x41; &#X42; &#9; &#10; &notin; &not &ampx &bogus; &#;",
       u"&amp; &lt; &gt; \" ' &nbsp; \u00A9 A A B \t \n \u2209 \u00AC &amp;x &amp;bogus; &amp;#;"},
      {u"&#0; &#x80; &#xD800; &#x1F600; &#x110000;", u"\uFFFD \u20AC \uFFFD \U0001F600 \uFFFD"},
      // A carriage return from a reference stays one, in text and in attribute values; raw ones
      // (and CR LF) are line feeds.
      {u"a&#13;\r\nb\rc&#13;&#10;d", u"a&#13;\nb\nc&#13;\nd"},
      {u"<div title=\"x&#13;y\r\nz\">t</div>", u"<DIV title=\"x&#13;y\nz\">t</DIV>"},
      {u"<pre>&#13;\nx</pre>", u"<PRE>&#13;\nx</PRE>"},
      {u"<textarea>&#13;a</textarea>", u"<TEXTAREA>&#13;a</TEXTAREA>"},
      // A table in a paragraph (this page has no doctype: quirks mode keeps it inside).
      {u"<P>a<TABLE><TR><TD>x</TD></TR></TABLE>c</P>", u"<P>a<TABLE><TBODY><TR><TD>x</TD></TR></TBODY></TABLE>c</P>"},
      {u"<table>x<tr><td>y</td></tr></table>", u"x<TABLE><TBODY><TR><TD>y</TD></TR></TBODY></TABLE>"},
      // Forms in tables and tables in forms.
      {u"<table><form><tr><td>x</td></tr></form></table>", nullptr},
      {u"<table><tr><td><form>a</form>b</td></tr></table>", nullptr},
      {u"<form><table><tr><td>a</td></tr></table>b</form>c", nullptr},
      {u"<form>a<form>b</form>c</form>d", nullptr},
      // "</form" in attribute values, comments and raw text is no end tag and is kept as written.
      {u"<form>x <a title=\"a</form>b\" name='c</form>'>y</a> z</form>w",
       u"<FORM>x <A title=\"a</form>b\" name=\"c</form>\">y</A> z</FORM>w"},
      {u"<form><input value=\"</form>\">q</form>", u"<FORM><INPUT value=\"</form>\">q</FORM>"},
      // Comments, doctypes and processing instructions.
      {u"<!-- a -- b --><!----><!---><!-->x<?xml v?><!DOCTYPE html>y", nullptr},
      // Raw text and RCDATA.
      {u"<script>a<b && '</p>'</script><style>p>q{}</style><xmp><b>x</xmp>", nullptr},
      {u"<title>a&lt;b &amp;</title><textarea>\n\nx&amp;</textarea><iframe><p>x</iframe>", nullptr},
      {u"<noscript><b>x</b></noscript><noembed><i></noembed><noframes>&amp;</noframes>", nullptr},
      {u"<pre>\nx</pre><listing>\n\ny</listing>", u"<PRE>x</PRE><LISTING>\n\ny</LISTING>"},
      // PLAINTEXT takes the rest of the page, also what looks like its end tag.
      {u"a<plaintext>b</plaintext><p>c", u"a<PLAINTEXT>b</plaintext><p>c"},
      {u"<div><b><plaintext>x&amp;</div>", u"<DIV><B><PLAINTEXT>x&amp;</div>"},
      // Foreign content, lists and options.
      {u"<svg viewBox='0 0 1 1'><circle r=1/><text>a<b>c</b></text></svg><math><mi>x</mi></math>", nullptr},
      {u"<select><option>a<b>c</option><optgroup><option>d</select>", nullptr},
      {u"<ul><li>a<li>b</ul><dl><dt>c<dd>d</dl>", nullptr},
  };
  for (const FixedPointCase& c : cases) ExpectFixedPoint(c.in, c.first);
}

// Characters the parser would not read back as they stand are written as references, in text
// and in attribute values (RCDATA included), so a page keeps them through every write-back.
TEST(Serialisation, WritesWhatAParseWouldReplaceAsReferences) {
  const FixedPointCase cases[] = {
      // C0 controls and DEL.
      {u"a&#1;b&#8;c&#11;d&#14;e&#31;f&#127;g", u"a&#1;b&#8;c&#11;d&#14;e&#31;f&#127;g"},
      // C1 controls that a reference gives; the others are Windows-1252 characters.
      {u"&#x81;&#x8D;&#x8F;&#x90;&#x9D; &#x80;&#x9F;", u"&#129;&#141;&#143;&#144;&#157; \u20AC\u0178"},
      // Noncharacters, also beyond the first plane.
      {u"&#xFDD0;&#xFDEF;&#xFFFE;&#xFFFF;&#x1FFFE;&#x10FFFF;", u"&#64976;&#65007;&#65534;&#65535;&#131070;&#1114111;"},
      // Blanks and the characters around the ranges stand as they are.
      {u"a&#9;b&#12;c&#10;d&#xA0;&#xD7FF;&#xE000;&#xFFFD;&#x1F600;&#xFDCF;&#xFDF0;",
       u"a\tb\fc\nd&nbsp;\uD7FF\uE000\uFFFD\U0001F600\uFDCF\uFDF0"},
      // Attribute values, quoted or not.
      {u"<p title=\"&#1;x&#x9D;&#xFFFE;\" class=&#127;>q</p>", u"<P title=\"&#1;x&#157;&#65534;\" class=\"&#127;\">q</P>"},
      // RCDATA reads references too.
      {u"<textarea>&#2;</textarea><title>&#3;&#x8F;</title>", u"<TEXTAREA>&#2;</TEXTAREA><TITLE>&#3;&#143;</TITLE>"},
      // Raw in the markup, the parser itself reads them as U+FFFD.
      {u"a\u0001b\u0085c\uFDD0d", u"a\uFFFDb\uFFFDc\uFFFDd"},
  };
  for (const FixedPointCase& c : cases) ExpectFixedPoint(c.in, c.first);

  // The document holds the characters themselves.
  Ref<Document> doc = Page(u"a&#1;b<i title='&#x9D;'>&#xFFFF;</i>");
  EXPECT_EQ(doc->body()->childNodes()[0]->data(), u"a\u0001b");
  Element* i = doc->body()->Children()[0];
  EXPECT_EQ(i->GetAttribute(u"title"), u"\u009D");
  EXPECT_EQ(i->childNodes()[0]->data(), u"\uFFFF");

  // What no markup carries (put in by the document's own functions) is written as the U+FFFD a
  // parse would make of it, so the written form is still a fixed point.
  const char16_t loose[] = {u'a', 0, u'b', 0x80, u'c', 0xD800, u'd', 0xDC00, u'e', 1};
  doc->body()->SetInnerText(std::u16string(loose, std::size(loose)));
  const std::u16string written = doc->body()->InnerHTML();
  EXPECT_EQ(written, u"a\uFFFDb\uFFFDc\uFFFDd\uFFFDe&#1;");
  ExpectFixedPoint(written, written.c_str());
}

// gumbo closes a form before the text in front of its end tag goes in; a guard of our own put
// in front of each form end tag keeps the text in the form. Only where the tokenizer reads an
// end tag: "</form" elsewhere is left as written and its text does not change.
TEST(Serialisation, GuardsFormEndsOnlyWhereTheTokenizerReadsAnEndTag) {
  const FixedPointCase cases[] = {
      // A script wrapped in a comment that writes a script tag: its text runs to its own end tag.
      {u"<FORM><SCRIPT><!--\ndocument.write('<script src=a.js></script>');\ndocument.write('</form>');\n//--></SCRIPT>"
       u"Intro.</FORM><P>The TARGET word.</P>",
       u"<FORM><SCRIPT><!--\ndocument.write('<script src=a.js></script>');\ndocument.write('</form>');\n//--></SCRIPT>"
       u"Intro.</FORM><P>The TARGET word.</P>"},
      {u"<form><script>if (a</form>b) c();</script>s</form>t", u"<FORM><SCRIPT>if (a</form>b) c();</SCRIPT>s</FORM>t"},
      // "</ " starts a bogus comment, which ends at the first ">".
      {u"<form>a</ x=\"</form>\">b</form>c", u"<FORM>a<!-- x=\"</form-->\"&gt;b</FORM>c"},
      // A CDATA section in foreign content.
      {u"<form><svg><![CDATA[a>b</form>c]]></svg>x</form>y", u"<FORM><SVG>a&gt;b&lt;/form&gt;c</SVG>x</FORM>y"},
      // RCDATA, comments (many in one), attribute values without quotes, a doctype.
      {u"<form>t<textarea></form></textarea>u</form>v", u"<FORM>t<TEXTAREA>&lt;/form&gt;</TEXTAREA>u</FORM>v"},
      {u"<form>x<!-- </form></form></form></form></form></form> -->y</form>z",
       u"<FORM>x<!-- </form></form></form></form></form></form> -->y</FORM>z"},
      {u"<form><a title=</form>x</a>y</form>z", u"<FORM><A title=\"</form\">x</A>y</FORM>z"},
      {u"<form>d<!DOCTYPE x PUBLIC \"</form>\">e</form>f", nullptr},
      // A guard that ends a bogus comment early lets the end tag after it run over quotes past
      // the next "</form", which is an end tag all the same.
      {u"<form>a</ q='</form r=\"'>b</form>c\">d</form>e</ </form s=\"'>f</form>g\">h</form>i",
       u"<FORM>a<!-- q='</form r=\"'-->b</FORM>c\"&gt;de<!-- </form s=\"'-->fg\"&gt;hi"},
      // Not a form end tag; the end tag in other spellings; a comment that looks like a guard.
      {u"<form>a</formx>b</FORM\tid=q>c", u"<FORM>ab</FORM>c"},
      {u"<form>a<?nux-form-guard-7f3a>b</form>c", u"<FORM>a<!--?nux-form-guard-7f3a-->b</FORM>c"},
  };
  for (const FixedPointCase& c : cases) ExpectFixedPoint(c.in, c.first);
}

// HTML's rules of raw text, RCDATA, void elements, the dropped line feed and PLAINTEXT hold for
// HTML elements: an element of an <svg> or <math> island is an ordinary element whatever its
// name, and HTML elements inside the island keep HTML's rules.
TEST(Serialisation, ForeignElementsFollowTheirOwnRules) {
  const FixedPointCase cases[] = {
      {u"<svg><style>x&amp;amp;y</style></svg>", u"<SVG><STYLE>x&amp;amp;y</STYLE></SVG>"},
      {u"<svg><textarea>\nz</textarea></svg>", u"<SVG><TEXTAREA>\nz</TEXTAREA></SVG>"},
      {u"<svg><script>a&lt;b &amp;&amp; c</script></svg>", u"<SVG><SCRIPT>a&lt;b &amp;&amp; c</SCRIPT></SVG>"},
      {u"<svg><iframe>&amp;</iframe><noembed>&lt;</noembed><noframes>x</noframes></svg>",
       u"<SVG><IFRAME>&amp;</IFRAME><NOEMBED>&lt;</NOEMBED><NOFRAMES>x</NOFRAMES></SVG>"},
      {u"<math><style>&lt;b&gt;</style><xmp>&amp;</xmp></math>", u"<MATH><STYLE>&lt;b&gt;</STYLE><XMP>&amp;</XMP></MATH>"},
      {u"<svg><source>x</source><link>y</link></svg>", u"<SVG><SOURCE>x</SOURCE><LINK>y</LINK></SVG>"},
      {u"<svg><plaintext>a</plaintext></svg>b", u"<SVG><PLAINTEXT>a</PLAINTEXT></SVG>b"},
      // HTML inside the island.
      {u"<svg><foreignObject><style>a&amp;b</style><textarea>\n\nq</textarea></foreignObject></svg>",
       u"<SVG><FOREIGNOBJECT><STYLE>a&amp;b</STYLE><TEXTAREA>\n\nq</TEXTAREA></FOREIGNOBJECT></SVG>"},
      {u"<svg><title>a&amp;b<b>c</b></title></svg>", u"<SVG><TITLE>a&amp;b<B>c</B></TITLE></SVG>"},
      {u"<math><mtext><pre>\n\nx</pre></mtext></math>", u"<MATH><MTEXT><PRE>\n\nx</PRE></MTEXT></MATH>"},
  };
  for (const FixedPointCase& c : cases) ExpectFixedPoint(c.in, c.first);

  // An element's own markup is read in its namespace.
  Ref<Document> doc = Page(u"<svg><style>x&amp;amp;y</style></svg>");
  Element* style = doc->body()->Children()[0]->Children()[0];
  EXPECT_EQ(style->childNodes()[0]->data(), u"x&amp;y");
  style->SetInnerHTML(style->InnerHTML());
  EXPECT_EQ(style->InnerHTML(), u"x&amp;amp;y");
  EXPECT_EQ(style->childNodes()[0]->data(), u"x&amp;y");
}

// Markup is parsed in the mode of the document it goes into, the same way every time.
TEST(Parsing, FragmentsFollowTheirDocumentsModeDeterministically) {
  const std::u16string_view in = u"<P>a<TABLE><TR><TD>x</TD></TR></TABLE>c</P>";
  struct Case {
    const char16_t* page;
    int mode;
    const char16_t* body;
  } cases[] = {
      {u"<html><body></body></html>", 1, u"<P>a<TABLE><TBODY><TR><TD>x</TD></TR></TBODY></TABLE>c</P>"},
      {u"<!DOCTYPE html><body></body>", 0, u"<P>a</P><TABLE><TBODY><TR><TD>x</TD></TR></TBODY></TABLE>c<P></P>"},
  };
  for (const Case& c : cases) {
    Ref<Document> doc = Document::ParseHtml(c.page, u"about:blank");
    EXPECT_EQ(doc->quirksMode(), c.mode) << nux::ToUtf8(c.page);
    for (int run = 0; run < 20; ++run) {
      doc->body()->SetInnerHTML(in);
      ASSERT_EQ(doc->body()->InnerHTML(), c.body) << nux::ToUtf8(c.page) << " run " << run;
    }
    // The same page parsed whole gives the same tree as its body set as markup.
    std::u16string whole(c.page);
    whole.insert(whole.find(u"</body>"), in);
    EXPECT_EQ(Document::ParseHtml(whole, u"about:blank")->body()->InnerHTML(), c.body) << nux::ToUtf8(c.page);
  }
}

// Marks put into the markup at character positions come back where they were put: cut out of
// the serialisation again, they leave the same text, at the same positions. Positions are
// taken in text between tags, outside links and character references, around markup whose
// elements are whole (a mark across an element's boundary is restructured by the parser).
bool WholeElements(std::u16string_view s) {
  std::vector<std::u16string> open;
  for (size_t i = s.find(u'<'); i != std::u16string_view::npos; i = s.find(u'<', i + 1)) {
    size_t j = i + 1;
    bool closing = j < s.size() && s[j] == u'/';
    if (closing) ++j;
    size_t k = j;
    while (k < s.size() && s[k] != u' ' && s[k] != u'>') ++k;
    std::u16string tag(s.substr(j, k - j));
    if (tag.starts_with(u"!--")) continue;
    if (closing) {
      if (open.empty() || open.back() != tag) return false;
      open.pop_back();
    } else if (tag != u"IMG" && tag != u"BR" && tag != u"INPUT" && tag != u"HR") {
      open.push_back(tag);
    }
  }
  return open.empty();
}

TEST(Serialisation, MarksPutAtOffsetsReadBackAtTheSameOffsets) {
  for (const char* name : {"reference.htm", "messy.htm"}) {
    Ref<Document> doc = Document::Parse(Fixture(name), u"file:///C:/x.htm");
    const std::u16string clean = doc->body()->InnerHTML();
    // Candidate positions: in text, not inside a tag, an entity, a link or raw text.
    std::vector<size_t> spots;
    bool inTag = false, inEntity = false;
    int inLink = 0, inRaw = 0;
    for (size_t i = 0; i < clean.size(); ++i) {
      char16_t c = clean[i];
      if (c == u'<') {
        inTag = true;
        std::u16string_view rest = std::u16string_view(clean).substr(i);
        if (rest.starts_with(u"<A ") || rest.starts_with(u"<A>")) ++inLink;
        if (rest.starts_with(u"</A>")) --inLink;
        for (const char16_t* raw : {u"<SCRIPT", u"<STYLE", u"<TEXTAREA", u"<PRE", u"<SVG", u"<SELECT", u"<TITLE"})
          if (rest.starts_with(raw)) ++inRaw;
        for (const char16_t* raw : {u"</SCRIPT", u"</STYLE", u"</TEXTAREA", u"</PRE", u"</SVG", u"</SELECT", u"</TITLE"})
          if (rest.starts_with(raw)) --inRaw;
      }
      if (c == u'&') inEntity = true;
      if (!inTag && !inEntity && !inLink && !inRaw && i > 0 && clean[i - 1] != u'>' && c != u'<') spots.push_back(i);
      if (c == u'>') inTag = false;
      if (c == u';' || c == u' ') inEntity = false;
    }
    ASSERT_GT(spots.size(), 40u) << name;
    int tried = 0;
    for (size_t k = 0; k + 7 < spots.size(); k += 5) {
      size_t start = spots[k], end = spots[k + 3 + k % 4];
      std::u16string_view inside = std::u16string_view(clean).substr(start, end - start);
      // Another span inside would take the mark's end (the read-back pairs the first end tag).
      if (!WholeElements(inside) || inside.find(u"<SPAN") != std::u16string_view::npos) continue;
      ++tried;
      std::u16string marked = clean;
      marked.insert(end, u"</SPAN>");
      marked.insert(start, u"<SPAN class=Bookmark6><A name=Bookmark99></A><IMG SRC='BM6.bmp'>");
      doc->body()->SetInnerHTML(marked);
      std::u16string back = doc->body()->InnerHTML();
      size_t p = back.find(u"<SPAN class=Bookmark6>");
      ASSERT_NE(p, std::u16string::npos) << name;
      size_t close = back.find(u'>', back.find(u"</A>", p) + 5);
      back.erase(p, close + 1 - p);
      size_t e = back.find(u"</SPAN>", p);
      ASSERT_NE(e, std::u16string::npos) << name;
      back.erase(e, 7);
      EXPECT_EQ(p, start) << name;
      EXPECT_EQ(back, clean) << name << " at " << start;
      if (back != clean) break;
      EXPECT_EQ(e, end) << name;
    }
    EXPECT_GT(tried, 10) << name;
    doc->body()->SetInnerHTML(clean);
  }
}

TEST(Parsing, DecodesUtf8AndWindows1252) {
  struct Case {
    std::string bytes;
    const char16_t* body;
  } cases[] = {
      {"<p>Stra\xC3\x9F" "e</p>", u"<P>Stra\u00DFe</P>"},                               // valid UTF-8
      {"\xEF\xBB\xBF<p>\xC3\xA4</p>", u"<P>\u00E4</P>"},                                 // byte-order mark
      {"<p>Stra\xDF" "e \x80</p>", u"<P>Stra\u00DFe \u20AC</P>"},                        // not UTF-8: ANSI
      {"<meta charset=windows-1252><p>\xC3\xA4</p>", u"<P>\u00C3\u00A4</P>"},            // the meta tag decides
      {"<meta http-equiv=Content-Type content='text/html; charset=utf-8'><p>\xE2\x82\xAC</p>", u"<P>\u20AC</P>"},
      {std::string("\xFF\xFE<\0p\0>\0\xE4\0", 10), u"<P>\u00E4</P>"},                     // UTF-16 with a mark
  };
  for (const Case& c : cases) {
    Ref<Document> doc = Document::Parse(c.bytes, u"about:blank");
    std::u16string html = doc->body()->InnerHTML();
    EXPECT_EQ(html, c.body) << c.bytes;
  }
}

TEST(Parsing, LoadsAFileByItsWindowsPathAndKnowsItsAddress) {
  nuxtest::ScopedPlatformRoot root;
  root.Write("drive_c/Program Files/Sv/HTML/Tpl One.htm", Fixture("reference.htm"));
  Ref<Document> doc = Document::LoadFile(u"C:\\Program Files\\Sv\\HTML\\Tpl One.htm");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->url(), u"file:///C:/Program%20Files/Sv/HTML/Tpl%20One.htm");
  EXPECT_EQ(doc->title(), u"Andromeda Galaxy");
  EXPECT_FALSE(Document::LoadFile(u"C:\\missing.htm"));
  EXPECT_FALSE(Document::LoadFile(u"C:\\Program Files"));  // a folder is no document
  // A FIFO is not waited on, and a file of more than the page bound is not read into memory
  // (a sparse one: no disk is used).
  const std::string sv = root.DriveC() + "/Program Files/Sv";
  ASSERT_EQ(::mkfifo((sv + "/pipe.htm").c_str(), 0600), 0);
  EXPECT_FALSE(Document::LoadFile(u"C:\\Program Files\\Sv\\pipe.htm"));
  ASSERT_EQ(::truncate((root.DriveC() + "/Program Files/Sv/HTML/Tpl One.htm").c_str(), off_t(nux::fs::kPageFileLimit) + 1), 0);
  EXPECT_FALSE(Document::LoadFile(u"C:\\Program Files\\Sv\\HTML\\Tpl One.htm"));
}

TEST(Lookups, FindElementsByIdNameTagAndInCollections) {
  Ref<Document> doc = Document::Parse(Fixture("reference.htm"), u"file:///C:/x.htm");
  doc->body()->InsertAdjacentHTML(nux::browser::Adjacent::BeforeEnd,
                                  u"<a id=last>l</a><span name=top>not an anchor</span>");
  ASSERT_TRUE(doc->GetElementById(u"last"));
  EXPECT_EQ(doc->GetElementById(u"last")->InnerText(), u"l");
  EXPECT_EQ(doc->GetElementById(u"LAST"), nullptr);  // ids keep their case
  EXPECT_EQ(doc->GetElementsByName(u"top").size(), 2u);
  EXPECT_EQ(doc->GetElementsByTagName(u"td").size(), 6u);
  EXPECT_EQ(doc->GetElementsByTagName(u"TR").size(), 3u);
  auto anchors = doc->Anchors();
  ASSERT_EQ(anchors.size(), 2u);
  EXPECT_EQ(anchors[0]->name(), u"top");
  EXPECT_EQ(anchors[1]->id(), u"last");
  EXPECT_EQ(doc->Links().size(), 4u);
  auto all = doc->All();
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all[0]->tagName(), u"HTML");
  EXPECT_EQ(all[1]->tagName(), u"HEAD");
  EXPECT_EQ(doc->GetElementsByTagName(u"*").size(), all.size());
}

TEST(Elements, AttributesKeepTheirPlaceAndSpelling) {
  Ref<Document> doc = Page(u"<a HREF=x.htm Target=main class=L>t</a>");
  Element* a = doc->body()->Children()[0];
  EXPECT_EQ(a->GetAttribute(u"href"), u"x.htm");
  EXPECT_EQ(a->FindAttribute(u"href", true), nullptr);
  a->SetAttribute(u"target", u"ENGINE");
  a->SetAttribute(u"title", u"a b");
  EXPECT_EQ(a->OuterHTML(), u"<A HREF=x.htm Target=ENGINE class=L title=\"a b\">t</A>");
  EXPECT_TRUE(a->RemoveAttribute(u"CLASS"));
  EXPECT_FALSE(a->RemoveAttribute(u"class"));
  EXPECT_EQ(a->className(), u"");
  EXPECT_EQ(a->parentElement(), doc->body());
}

TEST(Elements, InnerHtmlSetParsesInContextAndOuterAndAdjacentEdits) {
  Ref<Document> doc = Page(u"<table id=t><tr><td>1</td></tr></table><p id=p>x</p>");
  Element* tbody = doc->GetElementById(u"t")->Children()[0];
  tbody->SetInnerHTML(u"<tr><td>a</td><td>b</td></tr>");  // rows stay rows in a table body
  EXPECT_EQ(tbody->InnerHTML(), u"<TR><TD>a</TD><TD>b</TD></TR>");
  Element* p = doc->GetElementById(u"p");
  ASSERT_TRUE(p->InsertAdjacentHTML(nux::browser::Adjacent::AfterBegin, u"<b>1</b>"));
  ASSERT_TRUE(p->InsertAdjacentHTML(nux::browser::Adjacent::BeforeBegin, u"<hr>"));
  ASSERT_TRUE(p->InsertAdjacentHTML(nux::browser::Adjacent::AfterEnd, u"!"));
  EXPECT_TRUE(doc->body()->InnerHTML().ends_with(u"<HR><P id=p><B>1</B>x</P>!"));
  Ref<Element> keep(p);
  ASSERT_TRUE(p->SetOuterHTML(u"<i>gone</i>"));
  EXPECT_TRUE(doc->body()->InnerHTML().ends_with(u"<HR><I>gone</I>!"));
  EXPECT_EQ(keep->ownerDocument(), nullptr);  // the replaced element lives on outside the tree
  EXPECT_EQ(keep->parentElement(), nullptr);
  p = doc->body()->Children().back();
  p->SetInnerText(u"a<b\r\nc");
  EXPECT_EQ(p->InnerHTML(), u"a&lt;b<BR>c");
}

// A text node's markup with, for each unit, the character it writes: every cut between two
// characters of the data is a cut of the markup that writes the data up to there (a pair of
// surrogates written as itself is written unit for unit).
TEST(Serialisation, TextMarkupTellsTheCharacterOfEachUnit) {
  const std::u16string data = u"a&b<c>\u00A0d\u0001e\r\U0001F600f\uFFFF\U0001FFFEg\xD800h\u00e4";
  Ref<Document> doc = Page(u"");
  doc->body()->AppendChild(Element::CreateText(data));
  std::vector<size_t> index;
  const std::u16string markup = nux::browser::TextMarkup(data, &index);
  EXPECT_EQ(markup, doc->body()->InnerHTML());
  EXPECT_EQ(markup, nux::browser::TextMarkup(data));
  ASSERT_EQ(index.size(), markup.size() + 1);
  EXPECT_EQ(index.front(), 0u);
  EXPECT_EQ(index.back(), data.size());
  for (size_t k = 1; k < index.size(); ++k) {
    ASSERT_GE(index[k], index[k - 1]);
    const size_t at = index[k];
    const bool insidePair = at > 0 && at < data.size() && data[at] >= 0xDC00 && data[at] <= 0xDFFF;
    if (at != index[k - 1] && !insidePair) {
      EXPECT_EQ(markup.substr(0, k), nux::browser::TextMarkup(data.substr(0, index[k]))) << k;
    }
  }
}

TEST(Elements, ReplaceChildrenPutsNodesInOneChange) {
  using Nodes = std::vector<Ref<nux::browser::Node>>;
  Ref<Document> doc = Page(u"<p>abc<i>i</i>def<br>g</p><p>x</p>");
  Element* p = doc->body()->Children()[0];
  Ref<Element> b = Element::Create(u"b");
  b->AppendChild(Element::CreateText(u"b"));
  Ref<nux::browser::Node> old = p->childNodes()[0];
  const uint64_t before = doc->version();
  ASSERT_TRUE(p->ReplaceChildren({{0, Nodes{Element::CreateText(u"a"), b, Element::CreateText(u"c")}},
                                  {2, Nodes{Element::CreateText(u"DEF")}},
                                  {4, Nodes{}}}));
  EXPECT_EQ(doc->version(), before + 1);
  EXPECT_EQ(old->parent(), nullptr);
  EXPECT_EQ(old->ownerDocument(), nullptr);
  EXPECT_EQ(b->ownerDocument(), doc.get());
  EXPECT_EQ(doc->body()->InnerHTML(), u"<P>a<B>b</B>c<I>i</I>DEF<BR></P><P>x</P>");
  // Nodes already in a tree or holding the element, indexes out of order or past the end:
  // refused, and nothing changes.
  Element* second = doc->body()->Children()[1];
  EXPECT_FALSE(p->ReplaceChildren({{0, Nodes{Element::CreateText(u"y"), second->childNodes()[0]}}}));
  EXPECT_FALSE(b->ReplaceChildren({{0, Nodes{Ref<nux::browser::Node>(doc->documentElement())}}}));
  EXPECT_FALSE(p->ReplaceChildren({{1, Nodes{}}, {1, Nodes{}}}));
  EXPECT_FALSE(p->ReplaceChildren({{9, Nodes{}}}));
  EXPECT_EQ(doc->body()->InnerHTML(), u"<P>a<B>b</B>c<I>i</I>DEF<BR></P><P>x</P>");
  EXPECT_EQ(doc->version(), before + 1);
}

TEST(Elements, SurviveTheirDocumentAndDeepNesting) {
  Ref<Element> kept;
  {
    std::u16string deep;
    for (int i = 0; i < 20000; ++i) deep += u"<span>";
    Ref<Document> doc = Page(deep + u"x");
    kept = doc->body()->Children()[0];
    EXPECT_EQ(doc->body()->InnerHTML().size(), 20000u * 13 + 1);
  }
  EXPECT_EQ(kept->ownerDocument(), nullptr);
  EXPECT_EQ(kept->tagName(), u"SPAN");
}

TEST(Addresses, ResolveLinksAgainstTheDocument) {
  const std::u16string base = u"file:///C:/Program%20Files/Sv/HTML/page.htm";
  struct Case {
    const char16_t* href;
    const char16_t* resolved;
  } cases[] = {
      {u"other.htm", u"file:///C:/Program%20Files/Sv/HTML/other.htm"},
      {u"other.htm#Bookmark17", u"file:///C:/Program%20Files/Sv/HTML/other.htm#Bookmark17"},
      {u"SVID,10023", u"file:///C:/Program%20Files/Sv/HTML/SVID,10023"},
      {u"#top", u"file:///C:/Program%20Files/Sv/HTML/page.htm#top"},
      {u"../../pages/m32.htm", u"file:///C:/Program%20Files/pages/m32.htm"},
      {u"../../../../x.htm", u"file:///C:/x.htm"},
      {u"sub\\my page.htm", u"file:///C:/Program%20Files/Sv/HTML/sub/my%20page.htm"},
      {u"/root.htm", u"file:///C:/root.htm"},
      {u"mailto:info@example.com", u"mailto:info@example.com"},
      {u"http://www.example.com/a b/", u"http://www.example.com/a b/"},
      {u"D:\\Data\\x y.htm", u"file:///D:/Data/x%20y.htm"},
      {u"", u"file:///C:/Program%20Files/Sv/HTML/page.htm"},
  };
  for (const Case& c : cases) EXPECT_EQ(nux::browser::ResolveUrl(base, c.href), c.resolved) << nux::ToUtf8(c.href);
  EXPECT_EQ(nux::browser::ResolveUrl(u"about:blank", u"x.htm"), u"x.htm");
  EXPECT_EQ(nux::browser::FileUrlFromPath(u"C:\\Program Files\\a.htm"), u"file:///C:/Program%20Files/a.htm");
  EXPECT_EQ(nux::browser::PathFromFileUrl(u"file:///C:/Program%20Files/a.htm#x"), u"C:\\Program Files\\a.htm");
  EXPECT_EQ(nux::browser::PathFromFileUrl(u"about:blank"), u"");
}

TEST(Scrolling, ScrollIntoViewKeepsTheTargetAndItsLine) {
  Ref<Document> doc = Page(u"<p>one</p><p>two</p><p>three<br><a name=x>four</a></p>");
  doc->ScrollTo(-5, 40);
  EXPECT_EQ(doc->scrollX(), 0);
  EXPECT_EQ(doc->scrollY(), 40);
  Element* a = doc->Anchors()[0];
  a->ScrollIntoView(true);
  EXPECT_EQ(doc->scrollTarget(), a);
  EXPECT_EQ(doc->scrollY(), 3 * Document::kLineHeight);
  doc->ScrollTo(0, 0);
  EXPECT_EQ(doc->scrollTarget(), nullptr);
}

}  // namespace
