// Markdown styling: inline syntax only, whitespace kept, the heading pass.
#include "DocumentTestSupport.h"
#include "engine/DocumentConverter.h"

#include <QFont>
#include <QFontDatabase>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace morphlane {
namespace {

using test::fontAt;
using test::qtDocument;

enum class Look { base, bold, italic, boldItalic, code, heading };

struct StyleCase {
    const char* name;
    const char* markdown;
    const char* text; // the characters after styling
    const char* word; // a word of `text` to look at
    Look look;
    int pixelSize;
};

class MarkdownStyle : public testing::TestWithParam<StyleCase> {};

TEST_P(MarkdownStyle, givesTheTextAndFontOfTheWord)
{
    const StyleCase& c = GetParam();
    const StyledText styled = DocumentConverter::markdown(c.markdown);
    ASSERT_EQ(styled.plainText(), c.text);
    const QTextDocument& document = qtDocument(styled);
    const int at = QString::fromUtf8(c.text).indexOf(QString::fromUtf8(c.word));
    ASSERT_GE(at, 0);
    for (int i = at; i < at + static_cast<int>(QString::fromUtf8(c.word).size()); ++i) {
        const QFont font = fontAt(document, i);
        EXPECT_EQ(font.pixelSize(), c.pixelSize) << "at " << i;
        const bool bold = font.weight() >= QFont::Bold;
        switch (c.look) {
        case Look::base:
            EXPECT_FALSE(bold);
            EXPECT_FALSE(font.italic());
            EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
            break;
        case Look::bold:
        case Look::heading:
            EXPECT_TRUE(bold);
            EXPECT_FALSE(font.italic());
            EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
            break;
        case Look::italic:
            EXPECT_FALSE(bold);
            EXPECT_TRUE(font.italic());
            break;
        case Look::boldItalic:
            EXPECT_TRUE(bold);
            EXPECT_TRUE(font.italic());
            break;
        case Look::code:
            EXPECT_FALSE(bold);
            EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
            break;
        }
    }
}

const StyleCase styleCases[] = {
    {"h1", "# Title", "Title", "Title", Look::heading, 26},
    {"h2", "## Sub", "Sub", "Sub", Look::heading, 21},
    {"h3", "### Three", "Three", "Three", Look::heading, 17},
    {"h4", "#### Four", "Four", "Four", Look::heading, 15},
    {"h5", "##### Five", "Five", "Five", Look::heading, 14},
    {"h6", "###### Note", "Note", "Note", Look::heading, 13},
    {"sevenHashes", "####### Seven", "####### Seven", "Seven", Look::base, 13},
    {"hashWithoutBlank", "#Word", "#Word", "#Word", Look::base, 13},
    {"onlyHashes", "###", "###", "###", Look::base, 13},
    {"strong", "a **strong** b", "a strong b", "strong", Look::bold, 13},
    {"emphasis", "a *soft* b", "a soft b", "soft", Look::italic, 13},
    {"underscoreEmphasis", "a _soft_ b", "a soft b", "soft", Look::italic, 13},
    {"both", "***loud***", "loud", "loud", Look::boldItalic, 13},
    {"code", "run `ls -l` now", "run ls -l now", "ls -l", Look::code, 12},
    {"headingWithCode", "# Use `grep` here", "Use grep here", "grep", Look::heading, 26},
    {"headingWithStrong", "## A **b** c", "A b c", "A b c", Look::heading, 21},
    {"escapedStars", "\\*plain\\*", "*plain*", "*plain*", Look::base, 13},
    {"unclosedStar", "2 * 3 = 6", "2 * 3 = 6", "2 * 3 = 6", Look::base, 13},
    {"intraWordUnderscore", "snake_case_name", "snake_case_name", "snake_case_name", Look::base, 13},
    {"codeKeepsStars", "`**x**`", "**x**", "**x**", Look::code, 12},
    {"link", "see [the site](https://example.com) now", "see the site now", "the site", Look::base, 13},
    {"strikeGetsBaseFont", "~~old~~ new", "old new", "old", Look::base, 13},
    {"entity", "a &amp; b", "a & b", "a & b", Look::base, 13},
    {"headingLaterLine", "intro\n# Title", "intro\nTitle", "Title", Look::heading, 26},
};

INSTANTIATE_TEST_SUITE_P(Cases, MarkdownStyle, testing::ValuesIn(styleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Markdown, blockSyntaxAndWhitespaceStayAsWritten)
{
    const std::string source = "- item one\n-  item two\n\n\n> quote\n    indented\n1. first";
    const StyledText styled = DocumentConverter::markdown(source);
    EXPECT_EQ(styled.plainText(), source);
}

TEST(Markdown, everyCharacterHasAFontOfItsOwn)
{
    // The base font is set on the whole text, also on characters after the last mark.
    const StyledText styled = DocumentConverter::markdown("**a** plain\nnext line");
    const QTextDocument& document = qtDocument(styled);
    const QString text = document.toPlainText();
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n'))
            continue;
        EXPECT_GT(fontAt(document, i).pixelSize(), 0) << "at " << i;
    }
}

TEST(Markdown, linkKeepsItsTarget)
{
    const StyledText styled = DocumentConverter::markdown("[home](https://example.com/x)");
    QTextCursor cursor(const_cast<QTextDocument*>(&qtDocument(styled)));
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().anchorHref(), QStringLiteral("https://example.com/x"));
}

TEST(Markdown, manyUnmatchedMarksStayFast)
{
    // Delimiter runs that never match must not make styling quadratic.
    std::string source;
    for (int i = 0; i < 20000; ++i)
        source += "*a _b [c ";
    const StyledText styled = DocumentConverter::markdown(source);
    EXPECT_EQ(styled.plainText().size(), source.size());
}

} // namespace
} // namespace morphlane
