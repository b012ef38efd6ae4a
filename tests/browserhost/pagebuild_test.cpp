// The page a record's text becomes: the search marks go straight into the document's tree,
// and the bookmark write-back is saved where marks follow. The page must be the very one the
// passes over the markup give (the text set, read and written back, the bookmark marks put
// into the markup and written, the search marks put into the markup and written), node for
// node.
#include <string>
#include <vector>

#include "host_fixture.h"

namespace hosttest {
namespace {

namespace b = nux::browser;

// The tree below an element, every node with its kind, name, attributes in order and text.
void Dump(const b::Node& node, std::u16string& out) {
  switch (node.type()) {
    case b::NodeType::Text:
      out += u"#text(" + node.data() + u")";
      return;
    case b::NodeType::Comment:
      out += u"#comment(" + node.data() + u")";
      return;
    case b::NodeType::Element: {
      const b::Element& e = *node.AsElement();
      out += u"<" + e.tagName() + u" ns" + std::u16string(1, char16_t(u'0' + int(e.ns())));
      for (const b::Attribute& a : e.attributes()) out += u" [" + a.name + u"]=[" + a.value + u"]";
      out += u">";
      for (const auto& child : e.childNodes()) Dump(*child, out);
      out += u"</>";
      return;
    }
  }
}

struct Bookmark {
  std::u16string text;  // the clean text it spans: its first occurrence
  UINT type;
};

struct Case {
  const char* what;
  std::u16string page;
  std::vector<std::u16string> terms;
  std::vector<Bookmark> bookmarks = {};
  bool store = true;  // the bookmark store is open
};

class PageBuildTest : public HostTest {
 protected:
  // The page built the way the passes over the markup build it, from the text SetHTML gave
  // (the bookmark pass, which writes the page back, runs only with a bookmark store).
  std::u16string ByTheMarkup(const CString& text, const std::vector<CBookmarkMark>& marks,
                             const std::vector<std::u16string>& terms, bool store) {
    browser_->SetBodyHTML(text);
    if (store) browser_->SetBodyHTML(browser_->GetBodyHTML());
    if (!marks.empty()) {
      CString marked = browser_->GetBodyHTML();
      CNUXBrowser::InsertBookmarkMarks(marked, marks);
      browser_->SetBodyHTML(marked);
    }
    if (!terms.empty()) {
      CString marked = browser_->GetBodyHTML();
      CStringArray words;
      for (const auto& t : terms) words.Add(CString(t));
      CNUXBrowser::MarkSearchHits(marked, words);
      browser_->SetBodyHTML(marked);
    }
    std::u16string tree;
    Dump(*Doc()->body(), tree);
    return tree;
  }

  // Stores the bookmarks of the record shown at the positions of their texts in the clean
  // page; the marks as the build reads them (descending start).
  std::vector<CBookmarkMark> AddBookmarks(const std::vector<Bookmark>& bookmarks) {
    const std::u16string clean = Body();
    std::vector<CBookmarkMark> marks;
    for (const Bookmark& bm : bookmarks) {
      const size_t at = clean.find(bm.text);
      EXPECT_NE(at, std::u16string::npos) << Narrow(bm.text) << " in " << Narrow(clean);
      if (at == std::u16string::npos) continue;
      const long id = browser_->AddBookmark(u"mark", u"");
      EXPECT_GT(id, 0);
      CDaoRecordset rs(browser_->GetBookmarkDatabase());
      CString sql;
      sql.Format(u"SELECT * FROM Bookmark WHERE ID=%li", id);
      rs.Open(dbOpenDynaset, sql);
      rs.Edit();
      rs.SetFieldValue(u"Type", BYTE(bm.type));
      rs.SetFieldValue(u"StartChar", long(at));
      rs.SetFieldValue(u"EndChar", long(at + bm.text.size()));
      rs.Update();
      rs.Close();
      marks.push_back({long(at), long(at + bm.text.size()), bm.type, id});
    }
    std::stable_sort(marks.begin(), marks.end(),
                     [](const CBookmarkMark& x, const CBookmarkMark& y) { return x.lStart > y.lStart; });
    return marks;
  }
};

TEST_F(PageBuildTest, MarksInTheTreeGiveThePageTheMarkupGives) {
  const Case cases[] = {
      {"a word split by a tag is no hit", u"<P>Sir<B>ius</B> Sirius, <b>Sirius</b></P>", {u"Sirius"}},
      {"several marks in one text, any case",
       u"<p>Vega, vega and VEGA; Sirius sirius.<br>vegavega</p>",
       {u"vega", u"SIRIUS"}},
      {"German and French words in both cases",
       u"<p>Straße STRASSE strasse, Größe GRÖSSE, Ärger ärger ÄRGER, Œuvre œuvre, Élève ÉLÈVE élève, "
       u"garçon GARÇON, Fuß FUSS</p>",
       {u"Strasse", u"größe", u"ärger", u"ŒUVRE", u"élève", u"Garçon", u"fuß"}},
      {"decomposed letters and letters with marks",
       u"<P>Ba\u0308r B\u00e4r q\u0323\u0301 Bar</P>",
       {u"b\u00e4r", u"q"}},
      {"never in attributes, titles, scripts, lists, pictures or comments",
       u"<P><A href=\"vega.htm\" title='Vega star' class=vega>Vega</A> <IMG alt=vega src=vega.gif> "
       u"<!-- vega --> vega</P><SCRIPT>var vega;</SCRIPT><STYLE>.vega{}</STYLE><TEXTAREA>vega</TEXTAREA>"
       u"<SELECT><OPTION>vega</OPTION></SELECT><svg><text>vega</text></svg><math><mi>vega</mi></math>"
       u"<template>vega</template><xmp>vega</xmp><iframe>vega</iframe><noembed>vega</noembed>vega",
       {u"vega"}},
      {"references: whole ones inside a hit, none cut",
       u"<P>AT&amp;T at&amp;t R&amp;D amp &nbsp;nbsp a&lt;b &gt;gt; &#1;x&#13;y \u00A0z</P>",
       {u"AT&T", u"amp", u"nbsp", u"a<b", u"gt", u"x\ry", u"\u00A0Z"}},
      {"nested marks of later terms, and the word Search",
       u"<P>stars star starstar Search search</P>",
       {u"stars", u"star", u"rst", u"search"}},
      {"a table's cells, a list, a link, a heading",
       u"<TABLE border=0><TR><TD class=Label>Comet:</TD><TD>comet Halley</TD></TR></TABLE>"
       u"<UL><LI>comet<LI><A href=\"c.htm#x\">a comet</A></UL><H2>Comets</H2>",
       {u"comet"}},
      {"blanks between table rows go the way of the markup",
       u"<TABLE> <TR> <TD>a b</TD> </TR> </TABLE><P>c d</P>",
       {u" "}},
      {"a term with a line feed", u"<PRE>\nab\ncd</PRE><P>ab\ncd</P>", {u"b\nc"}},
      {"the first line feed of a PRE", u"<PRE>\n\nstar\nstar</PRE><LISTING>\n\nstar</LISTING>", {u"star"}},
      {"nothing is marked after PLAINTEXT", u"<P>star</P><DIV>star<PLAINTEXT>star <b>star</b>", {u"star"}},
      {"no hit and no word", u"<p>nothing here</p>", {u"", u"absent"}},
      {"text in the body itself", u"star <b>star</b> star", {u"star"}},
      {"bookmarks at the start and the end of a text, and around a whole paragraph",
       u"<P>alpha beta gamma</P><P>delta <B>bold</B> epsilon</P><P>zeta</P>",
       {u"alpha", u"gamma", u"delta", u"bold", u"zeta", u"ta"},
       {{u"alpha", 1}, {u"gamma", 2}, {u"delta <B>bold</B> epsilon", 3}, {u"zeta", 4}}},
      {"bookmarks side by side and around a link",
       u"<P>one two <A href=x.htm>three</A> four</P>",
       {u"two", u"three", u"o"},
       {{u"one ", 1}, {u"two <A href=x.htm>three</A>", 2}}},
      {"bookmarks without search words", u"<p>one <i>two</i> three</p>", {}, {{u"two", 5}}},
      {"neither bookmarks nor search words, the page already in the browser's form",
       u"<P>Vega is a star.</P>",
       {}},
      {"neither, a page the browser writes in its own way", u"<p class=\"x\">Vega<br/>is</p>", {}},
      {"PRE, TEXTAREA, NOSCRIPT and a template",
       u"<PRE>star\n star</PRE><TEXTAREA>\nstar</TEXTAREA><NOSCRIPT>star <b>star</b></NOSCRIPT>"
       u"<template><p>star</p></template><p>star</p>",
       {u"star"}},
      // In the browser's own form, so that the marks go straight into the tree.
      {"hits holding references end where their word ends, with text right after them",
       u"<P>AT&amp;Tx and more words</P><P>then a &amp; bc and more</P><P>d&nbsp;ef and more</P>"
       u"<P>&lt;j&gt;k and more</P>",
       {u"AT&T", u"a & b", u"d\u00A0e", u"<j>"}},
      {"text that looks like markup, and words with markup's characters",
       u"<P>title=\"star\" &lt;a href=star&gt; star&gt; 'star' &lt;star&gt; &amp;star; a&amp;b</P>",
       {u"href=star", u"\"star\"", u"'star'", u"<star>", u"t&", u"&a", u"lt", u"r>", u"star"}},
      {"surrogate pairs and combining marks at a hit's edge",
       u"<P>\U0001F600star\U0001F600 star\u0301 \u0301star \U0001D400b \U0001D400\u0301x</P>",
       {u"star", u"\U0001F600s", u"\u0301", u"\U0001D400"}},
      {"a hit across a comment, and hits in a title, a head and a frameset in the body",
       u"<P>st<!--x-->ar star</P><title>star</title><head>star</head><frameset>star</frameset>star",
       {u"star"}},
      {"an empty word only", u"<P>star</P>", {u""}},
      {"nested forms the parser makes", u"<form id=a><div></form><form id=b><input>star</form></div><p>star</p>",
       {u"star"}},
      {"nested forms, without a bookmark store",
       u"<form id=a><div></form><form id=b><input>star</form></div><p>star</p>",
       {u"star"},
       {},
       false},
      {"nested links the parser makes, without a bookmark store",
       u"<a href=one>x<table><a href=two>star</a><tr><td>star</td></tr></table></a>",
       {u"star"},
       {},
       false},
      {"nested forms and no hit, without a bookmark store",
       u"<form id=a><div></form><form id=b><input>star</form></div>",
       {u"absent"},
       {},
       false},
      {"a paragraph and a list item put into their like by a table, without a bookmark store",
       u"<p>a<table><p>star<tr><td>x</td></tr></table></p><ul><li>b<table><li>star<tr><td>y</td></tr></table></ul>",
       {u"star"},
       {},
       false},
      {"a table after a PLAINTEXT, without a bookmark store",
       u"<table><tr><td>star</td></tr><plaintext>star</table>",
       {u"star"},
       {},
       false},
      {"a bookmark out of a form into the next, which the parser then nests",
       u"<form id=a>a b</form><form id=c><input>star</form>",
       {u"star"},
       {{u"b</FORM><FORM id=c><INPUT>st", 2}}},
      {"a page without a bookmark store", u"<P>star <b>stars</b></P>", {u"star"}, {}, false},
      {"bookmarks in a paragraph, across two and in a table's cell, among paragraphs without one",
       u"<P>Größe der Straße</P><P>Ärger</P><TABLE><TR><TD>Œuvre über alles</TD></TR></TABLE>"
       u"<P>élève</P><P>Fuß und Maß</P><P>GRÖSSE</P>",
       {u"straße", u"über"},
       {{u"Straße", 1}, {u"über", 2}, {u"élève</P><P>Fuß", 3}}},
      {"two bookmarks at one place, one at the body's end",
       u"<P>alpha beta</P><P>gamma</P>omega",
       {u"alpha"},
       {{u"alpha", 1}, {u"alpha beta", 2}, {u"omega", 4}}},
      {"a bookmark from the body's own text into a paragraph, whose end there closes nothing",
       u"star one<P>two three</P><P>four</P><P>five</P>",
       {u"four"},
       {{u"one<P>two", 1}, {u"five", 2}}},
      {"a bookmark from a bold run into the next paragraph",
       u"<P>one <B>two</B></P><P>three</P><P>four</P>",
       {u"three"},
       {{u"two</B></P><P>three", 3}}},
  };
  long id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++id;
    AddRecord(id, u"page", c.page);
    OpenDialog(c.store);
    ShowRecord(id);
    const std::vector<CBookmarkMark> marks = AddBookmarks(c.bookmarks);
    const CString text = ShowRecord(id, c.terms);
    std::u16string built;
    Dump(*Doc()->body(), built);
    const std::u16string builtHtml = Body();
    const std::u16string reference = ByTheMarkup(text, marks, c.terms, c.store);
    EXPECT_EQ(Narrow(built), Narrow(reference));
    EXPECT_EQ(Narrow(builtHtml), Narrow(Body()));
    CloseDialog();
  }
}

}  // namespace
}  // namespace hosttest
