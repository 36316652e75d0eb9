/*
 * Turns the numbers and text of a search report into display strings: error lines, statistics
 * rows, scores, sequence titles, wrapped text and padded columns. It also supplies protein score
 * tables indexed directly by character. Small number formatters at the top do the rounding and
 * padding, and GetScoreString picks among them by the size of each value. The only mutable state
 * kept between calls is the map of finished score tables, which a mutex guards so that several
 * threads can ask for one.
 */
#include <objtools/align_format/align_format_util.hpp>
#include "align_format_state.hpp"
#include <objtools/alnmgr/letter_score_table.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objmgr/seqdesc_ci.hpp>
#include <algo/tovin/core/tovin_stat.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>
#include <html/htmlhelper.hpp>
#include <util/tables/score_matrices.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace vorn {
namespace align_format {

using namespace objects;

// AsciiProteinMatrix hands this to the table filler and also walks it up to the terminating zero.
// It holds neither '*' nor 'U', which is why those entries are set separately there.
const char CAlignFormatUtil::k_PSymbol[] = "ARNDCQEGHILKMFPSTWYVBZX";
const char CAlignFormatUtil::kNoHitsFound[] = "No hits found";

namespace {

// Indexed by severity, so the order is the meaning. TovinPrintError forces the index into 0 to 4
// first.
const char* const kSeverityWords[] = {"UNKNOWN", "INFO", "WARNING", "ERROR", "FATAL"};

// Output beyond 99 characters would be cut by snprintf, so this suits short fixed-width formats
// only.
std::string s_Format(const char* format, double value)
{
    char buf[100];
    std::snprintf(buf, sizeof(buf), format, value);
    return buf;
}

// printf's "%W.Pf" and "%W.Pe" as the "C" locale, which the program never
// leaves, writes them: a score line makes several, and printf is costly.
std::string s_Padded(const char* first, const char* last, int width)
{
    const int size = int(last - first);
    std::string text(size < width ? size_t(width - size) : 0, ' ');
    text.append(first, last);
    return text;
}

std::string s_Fixed(double value, int width, int precision)
{
    // The largest double has 309 digits before the point. With a sign, the point and the small
    // precisions used here, that still fits, so the conversion result is not tested.
    char buf[400];
    const std::to_chars_result end =
        std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, precision);
    return s_Padded(buf, end.ptr, width);
}

std::string s_Scientific(double value, int width, int precision)
{
    char buf[64];
    const std::to_chars_result end =
        std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::scientific, precision);
    return s_Padded(buf, end.ptr, width);
}

void s_PrintStat(std::ostream& out, double value)
{
    // The '#' keeps trailing zeros, so each value shows three significant digits: 0.041 becomes "
    // 0.0410 ", with the last blank separating the columns.
    out << s_Format("%#8.3g ", value);
}

// The bit score and total bit score share every row but the last, "%W.1f".
std::string s_BitScoreString(double bits, int last_width)
{
    // 123456 prints as "1.235e+05".
    if (bits > 99999) {
        return s_Scientific(bits, 5, 3);
    }
    if (bits > 99.9) {
        char buf[24];
        // The conversion to long drops the fraction instead of rounding: 250.9 gives "250". A
        // value just over the limit, such as 99.95, gives "99" and is padded to three places.
        const std::to_chars_result end = std::to_chars(buf, buf + sizeof(buf), long(bits));
        return s_Padded(buf, end.ptr, 3);
    }
    return s_Fixed(bits, last_width, 1);
}

}

// An out-of-range severity is reset to 0 in the caller's own list, not in a copy, before it is
// used as an index.
void CAlignFormatUtil::TovinPrintError(std::list<STovinError>& error_return, bool error_post,
                                       std::ostream& out)
{
    for (STovinError& err : error_return) {
        if (err.severity > 4  ||  err.severity < 0) {
            err.severity = 0;
        }
        if (error_post) {
            ERR_POST_EX(err.severity, 0, Error << err.message);
        }
        out << kSeverityWords[err.severity] << ": " << err.message << "\n";
    }
}

// The heading and the value row are built by separate tests on gbp and gapped, so a column added
// to one must be added to the other. A null gbp leaves just the first three columns.
void CAlignFormatUtil::PrintKAParameters(double lambda, double k, double h, size_t,
                                         std::ostream& out, bool gapped,
                                         const Tovin_GumbelBlk* gbp)
{
    if (gapped) {
        out << "Gapped" << "\n";
    }
    out << "Lambda      K        H";
    if (gbp) {
        out << (gapped ? "        a         alpha    sigma" : "        a         alpha");
    }
    out << "\n";
    s_PrintStat(out, lambda);
    s_PrintStat(out, k);
    s_PrintStat(out, h);
    if (gbp) {
        if (gapped) {
            s_PrintStat(out, gbp->a_slope);
            s_PrintStat(out, gbp->alpha_slope);
            s_PrintStat(out, gbp->sigma_slope);
        } else {
            s_PrintStat(out, gbp->a_ungapped);
            s_PrintStat(out, gbp->alpha_ungapped);
        }
    }
    out << "\n";
}

std::ostream& CAlignFormatUtil::PrintPhiInfo(int num_patterns, const std::string& pattern,
                                             double prob, std::vector<int>& offsets,
                                             std::ostream& out)
{
    out << num_patterns << " occurrence(s) of pattern: " << "\n"
        << pattern << " at position(s) ";
    for (size_t i = 0;  i < offsets.size();  ++i) {
        // Offsets are stored from zero and shown from one: 4 and 19 print as "5, 20".
        out << (i ? ", " : "") << offsets[i] + 1;
    }
    out << " of query sequence" << "\n" << "pattern probability=" << prob << "\n";
    return out;
}

void CAlignFormatUtil::GetScoreString(double evalue, double bit_score, double total_bit_score,
                                      int raw_score, std::string& evalue_str,
                                      std::string& bit_score_str,
                                      std::string& total_bit_score_str,
                                      std::string& raw_score_str)
{
    // The bands run from small to large and the first match wins. Typical results are "3e-120",
    // "3e-05", "0.050", "0.35", "4.2" and "37". Rounding happens after the band is chosen, so
    // 0.996 prints as "1.00".
    if (evalue < 1.0e-180) {
        evalue_str = "0.0";
    } else if (evalue < 1.0e-99) {
        evalue_str = s_Scientific(evalue, 2, 0);
    } else if (evalue < 0.0009) {
        // Stopping at 0.0009 keeps the next band, with its three decimals, from showing a small
        // value as "0.000".
        evalue_str = s_Scientific(evalue, 3, 0);
    } else if (evalue < 0.1) {
        evalue_str = s_Fixed(evalue, 4, 3);
    } else if (evalue < 1.0) {
        evalue_str = s_Fixed(evalue, 3, 2);
    } else if (evalue < 10.0) {
        evalue_str = s_Fixed(evalue, 2, 1);
    } else {
        evalue_str = s_Fixed(evalue, 2, 0);
    }
    // The widths differ in the last row only: 5.2 gives " 5.2" here and "5.2" for the total. A
    // total of minus zero is kept out of the shortcut below because formatting writes it as
    // "-0.0".
    bit_score_str = s_BitScoreString(bit_score, 4);
    // Most callers have no total: its text is known without formatting.
    total_bit_score_str = total_bit_score == 0  &&  !std::signbit(total_bit_score)
                              ? std::string("0.0")
                              : s_BitScoreString(total_bit_score, 2);
    raw_score_str = raw_score <= 0 ? std::string("-1") : std::to_string(raw_score);
}

int CAlignFormatUtil::GetPercentMatch(int numerator, int denominator)
{
    // Tested before the zero denominator, so 0 of 0 counts as 100 percent.
    if (numerator == denominator) {
        return 100;
    }
    if (denominator == 0) {
        return 0;
    }
    // Rounds to nearest, with the product taken in floating point so that it cannot overflow an
    // int. 199 of 200 rounds to 100 and is then held at 99, which leaves 100 to mean a full match.
    const int percent = int(numerator * 100.0 / denominator + 0.5);
    return percent > 99 ? 99 : percent;
}

int CAlignFormatUtil::GetFrame(int start, ENa_strand strand, const CBioseq_Handle& handle)
{
    if (strand == eNa_strand_plus) {
        return start % 3 + 1;
    }
    if (strand == eNa_strand_minus) {
        const int length = int(handle.GetBioseqLength());
        // Counts from the far end of the sequence: with length 100, start 99 is frame -1 and start
        // 97 is frame -3.
        return -((length - start - 1) % 3 + 1);
    }
    return 0;
}

std::ostream& CAlignFormatUtil::AddSpace(std::ostream& out, int number)
{
    // Written in runs, not a character at a time: the report pads every row.
    static const char kBlanks[] = "                                                                ";
    // The terminating zero is not part of the run. A count of zero or less writes nothing.
    const int run = int(sizeof(kBlanks) - 1);
    for (;  number > 0;  number -= run) {
        out.write(kBlanks, std::min(number, run));
    }
    return out;
}

// Pads or cuts to max_length plus one blank. With max_length 8, "ABC" gets six blanks and
// "ABCDEFGHIJ" becomes "ABCDE..." and one blank, nine characters either way. Centring halves the
// blanks for each side, so an odd count loses one.
std::string CAlignFormatUtil::AddSpaces(std::string paste, unsigned int max_length,
                                        int spaces_flag)
{
    const size_t length = paste.size();
    std::string spaces;
    if (max_length < length) {
        // Under 3 the unsigned subtraction wraps to a huge number, and the minimum below then
        // keeps the whole text in front of the dots.
        const Uint4 keep = Uint4(max_length - 3);
        paste = paste.substr(0, std::min<size_t>(length, keep)) + "...";
        spaces = " ";
    } else {
        size_t count = max_length - length + 1;
        if (spaces_flag & fSpacesCentered) {
            count /= 2;
        }
        spaces.assign(count, ' ');
    }
    std::string result;
    if (spaces_flag & fSpacesAtEnd) {
        result = paste + spaces;
    } else if (spaces_flag & fSpacesCentered) {
        result = spaces + paste + spaces;
    } else {
        result = spaces + paste;
    }
    if (spaces_flag & fSpacesNewLines) {
        result = "\n" + result + "\n";
    }
    return result;
}

std::string CAlignFormatUtil::AnchorName(const std::string& text)
{
    std::string name(text);
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The unsigned value keeps bytes from 0x80 up, which could be negative as char, from
        // passing as control characters. The first test also catches a zero byte, which strchr
        // would match at its terminator.
        if (u <= ' '  ||  u == 0x7f  ||  std::strchr("\"'&<>=#`", c) != nullptr) {
            c = '_';
        }
    }
    return name;
}

void CAlignFormatUtil::x_WrapOutputLine(std::string str, size_t line_len, std::ostream& out,
                                        bool html)
{
    std::list<std::string> lines;
    if (html) {
        // Encoding comes before wrapping, so the lines are broken in the text that is really
        // written.
        NStr::Wrap(CHTMLHelper::HTMLEncode(str), line_len, lines, NStr::fWrap_Html);
    } else {
        NStr::Wrap(str, line_len, lines, NStr::fWrap_SimpleBreaks);
    }
    for (const std::string& line : lines) {
        out << line << "\n";
    }
}

void CAlignFormatUtil::PrintTildeSepLines(std::string str, size_t line_len, std::ostream& out)
{
    size_t begin = 0;
    for (;;) {
        const size_t tilde = str.find('~', begin);
        // The piece after the last tilde is written before the loop ends, and neighbouring tildes
        // pass on an empty piece.
        x_WrapOutputLine(str.substr(begin, tilde == std::string::npos ? std::string::npos
                                                                      : tilde - begin),
                         line_len, out, false);
        if (tilde == std::string::npos) {
            break;
        }
        begin = tilde + 1;
    }
}

// Enclosing sets count too: a title stored on a set names every member.
std::string CAlignFormatUtil::GetTitle(const CBioseq_Handle& bh)
{
    std::string title;
    if ( !bh ) {
        return title;
    }
    for (CSeqdesc_CI it(bh, CSeqdesc::e_Title);  it;  ++it) {
        // Each title is followed by a blank, so a non-empty result ends in one.
        title += it->GetTitle() + " ";
    }
    return title;
}

// Reads the descriptors of this sequence alone and joins its titles with nothing between them,
// unlike GetTitle.
std::string CAlignFormatUtil::GetSeqDescrString(const CBioseq& cbs)
{
    std::string text;
    if (cbs.IsSetDescr()) {
        for (const auto& desc : cbs.GetDescr().Get()) {
            if (desc->IsTitle()) {
                text += desc->GetTitle();
            }
        }
    }
    return text;
}

// Returns a reference that stays valid for the process: entries are never erased, and a std::map
// does not move them. A null, blank or unknown name yields the shared empty table.
const CVornMatrix<int>& AsciiProteinMatrix(const char* matrix_name)
{
    static const CVornMatrix<int> none;
    if ( !matrix_name  ||  NStr::TruncateSpaces(std::string(matrix_name)).empty() ) {
        return none;
    }
    // Every query's report asks for the same few tables; each is filled once
    // (a standard matrix's table never changes) and kept for the process.
    static std::mutex made_lock;
    static std::map<std::string, CVornMatrix<int>> made;
    {
        // The lock covers the lookup alone. The table is built unlocked, so two threads may build
        // the same one.
        std::lock_guard<std::mutex> guard(made_lock);
        const auto found = made.find(matrix_name);
        if (found != made.end()) {
            return found->second;
        }
    }
    const VORNSM_PackedMatrix* packed = VORNSM_GetStandardMatrix(matrix_name);
    if ( !packed ) {
        return none;
    }
    CVornMatrix<int> table;
    CLetterScoreTable::Fill(table, 128, -1000, *packed, CAlignFormatUtil::k_PSymbol);
    for (const char* x = CAlignFormatUtil::k_PSymbol;  *x;  ++x) {
        // '*' is no symbol of the list, so its row and column are written by hand, and the pair of
        // two stars separately after the loop.
        table(size_t(*x), '*') = -4;
        table('*', size_t(*x)) = -4;
    }
    table('*', '*') = 1;
    // U borrows the score of C against C for the pairs of U and C; its other pairs stay as Fill
    // left them.
    const int cc = table('C', 'C');
    table('U', 'U') = cc;
    table('U', 'C') = cc;
    table('C', 'U') = cc;
    std::lock_guard<std::mutex> guard(made_lock);
    // If another thread stored the table first, emplace keeps that entry and returns it, so
    // references already handed out stay good.
    return made.emplace(matrix_name, std::move(table)).first->second;
}

void CAlignFormatUtil::GetAsciiProteinMatrix(const char* matrix_name, CVornMatrix<int>& retval)
{
    // Copies the whole table, so the caller may change its own without touching the shared one.
    retval = AsciiProteinMatrix(matrix_name);
}

} // namespace align_format
} // namespace vorn
