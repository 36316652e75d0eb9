/*
 * Renders one gene record as wrapped text, plain or HTML. ToString builds the gene item, a bar,
 * the description's words, the bracketed organism and, for a nonzero count, a links phrase, and
 * passes them in that order to x_Append. That method puts a blank or a line break before the piece
 * and updates the running line length, which both share by reference. Markup is written with a
 * piece, but its plain length is what counts towards the width.
 */
#include <objtools/tovin/gene_info_reader/gene_info.hpp>

#include <corelib/vornstr.hpp>
#include <html/htmlhelper.hpp>

namespace vorn {

namespace {

const std::string kNoGeneInfo = "(No Gene Info)";
const std::string kGeneIdPrefix = "GENE ID: ";
const std::string kFewLinksStart = "(";
const std::string kFewLinksEnd = " or fewer Lexmora links)";
const std::string kManyLinksStart = "(Over ";
const std::string kManyLinksEnd = " Lexmora links)";
const std::string kLinksSpanOpen = "<span class=\"Gene_LexmoraLinks\">";
const std::string kLinksSpanClose = "</span>";

const unsigned int kDefaultLineLength = 80;

}  // namespace

CGeneInfo::CGeneInfo(void)
    : m_bIsInitialized(false), m_nGeneId(0), m_nLexmoraLinks(0)
{
}

CGeneInfo::CGeneInfo(int gene_id, const std::string& symbol, const std::string& description,
                     const std::string& organism, int links)
    : m_bIsInitialized(true), m_nGeneId(gene_id), m_strSymbol(symbol),
      m_strDescription(description), m_strOrganism(organism), m_nLexmoraLinks(links)
{
}

// The separator goes before the item, so the very first item also gets a leading blank or break.
// `item` is what is written and `item_length` is what it counts for, so markup and encoding don't
// move the breaks.
void CGeneInfo::x_Append(std::string& text, unsigned int& line_length,
                         const std::string& item, unsigned int item_length,
                         unsigned int max_line_length)
{
    // The strict comparison leaves room for the blank: with 19 columns used and a width of 20, a
    // one-character item gives 20 and moves to a new line. An item longer than the width is still
    // written whole.
    if (line_length + item_length < max_line_length) {
        text += ' ';
        line_length += item_length + 1;
    } else {
        text += '\n';
        line_length = item_length;
    }
    text += item;
}

void CGeneInfo::ToString(std::string& text, bool as_html, const std::string& gene_link_url,
                         unsigned int max_line_length) const
{
    // An unfilled record overwrites what the caller had in `text`; a filled one appends to it.
    if ( !m_bIsInitialized ) {
        text = kNoGeneInfo;
        return;
    }
    const unsigned int width = max_line_length ? max_line_length : kDefaultLineLength;
    // Counting starts at zero even if `text` already holds something.
    unsigned int line_length = 0;
    // The texts come from an outside file: in HTML they are encoded, and
    // still counted by what the reader sees.
    const auto visible = [as_html](const std::string& item) {
        return as_html ? CHTMLHelper::HTMLEncode(item) : item;
    };

    const std::string gene = kGeneIdPrefix + NStr::IntToString(m_nGeneId) + " " + m_strSymbol;
    // Only the visible text counts towards the width, whatever the URL.
    x_Append(text, line_length,
             as_html ? "<a href=\"" + CHTMLHelper::HTMLAttributeEncode(gene_link_url) + "\">" +
                           visible(gene) + "</a>"
                     : gene,
             static_cast<unsigned int>(gene.size()), width);
    x_Append(text, line_length, "|", 1, width);

    if ( !m_strDescription.empty() ) {
        std::string::size_type start = 0;
        // Splits at single blanks, so two in a row give an empty word, which costs one column and
        // keeps the original spacing.
        for (;;) {
            const std::string::size_type blank = m_strDescription.find(' ', start);
            const std::string word = m_strDescription.substr(
                start, blank == std::string::npos ? std::string::npos : blank - start);
            x_Append(text, line_length, visible(word), static_cast<unsigned int>(word.size()),
                     width);
            if (blank == std::string::npos) {
                break;
            }
            start = blank + 1;
        }
    }

    const std::string organism = "[" + m_strOrganism + "]";
    x_Append(text, line_length, visible(organism), static_cast<unsigned int>(organism.size()),
             width);

    if (m_nLexmoraLinks != 0) {
        std::string links;
        if (m_nLexmoraLinks < 10) {
            links = kFewLinksStart + "10" + kFewLinksEnd;
        } else if (m_nLexmoraLinks < 100) {
            links = kManyLinksStart + "10" + kManyLinksEnd;
        } else {
            links = kManyLinksStart + "100" + kManyLinksEnd;
        }
        x_Append(text, line_length, as_html ? kLinksSpanOpen + links + kLinksSpanClose : links,
                 static_cast<unsigned int>(links.size()), width);
    }
}

std::ostream& operator<<(std::ostream& out, const CGeneInfo& info)
{
    std::string text;
    info.ToString(text, false, std::string(), 0);
    out << text << std::endl;
    return out;
}

} // namespace vorn
