#ifndef OBJMGR_UTIL___CREATE_DEFLINE_PRIV__HPP
#define OBJMGR_UTIL___CREATE_DEFLINE_PRIV__HPP

// The text machinery the title builders share: cleaning, small title and
// organism-name routines, and joiners that collect views without copying.

#include <objmgr/util/create_defline.hpp>
#include <corelib/tempstr.hpp>
#include <corelib/vorndiag.hpp>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace objects {
namespace sequence {

/// Runs of spaces and the spaces around punctuation and parentheses made
/// regular; with `is_protein`, no period or comma before " [".
void x_CleanAndCompress(std::string& dest, const CTempString& src, bool is_protein);

/// Cuts trailing periods, commas, semicolons, tildes and spaces, unless
/// nothing else is left.
void s_TrimTitleEnd(std::string& title);
/// Where the "[" of a closing " [name]" starts; npos when there is none.
size_t s_FindTaxnameBracket(const CTempString& title, const CTempString& name);
/// Whether a taxname of three or more words already ends with `qual`.
bool s_EndsWithQualifier(const CTempString& taxname, const CTempString& qual);
/// The protein name without a closing bracket that holds the taxname.
std::string s_RemoveTaxnameBracket(const std::string& name, const std::string& taxname);

/// Up to N parts held as views; later parts go to extra storage.
template<size_t N, class TIn = CTempString, class TOut = std::string>
class CTextJoiner
{
public:
    CTextJoiner(void) : m_Used(0) {}

    CTextJoiner& Add(const TIn& part)
    {
        if (part.empty()) {
            return *this;
        }
        if (m_Used < N) {
            m_Slots[m_Used++] = part;
        }
        else if (!m_Extra) {
            m_Extra.reset(new std::vector<TIn>(1, part));
        }
        else {
            // Once per process and N; the counter is shared by every thread.
            ERR_POST_XX_ONCE(216, 1, "exceeding anticipated count " << N);
            m_Extra->push_back(part);
        }
        return *this;
    }

    void Join(TOut* result) const
    {
        result->clear();
        size_t total = 0;
        for (size_t i = 0; i < m_Used; ++i) {
            total += m_Slots[i].size();
        }
        if (m_Extra) {
            for (const TIn& part : *m_Extra) {
                total += part.size();
            }
        }
        result->reserve(total);
        for (size_t i = 0; i < m_Used; ++i) {
            result->append(m_Slots[i].data(), m_Slots[i].size());
        }
        if (m_Extra) {
            for (const TIn& part : *m_Extra) {
                result->append(part.data(), part.size());
            }
        }
    }

private:
    TIn                               m_Slots[N];
    std::unique_ptr<std::vector<TIn>> m_Extra;
    size_t                            m_Used;
};

/// Labelled values, as plain title words or as the bracketed modifier line.
class CDefLineJoiner
{
public:
    enum EHidePart {
        eShowLabel = 0,
        eHideLabel = 1
    };

    explicit CDefLineJoiner(bool show_mods = false) : m_ShowMods(show_mods) {}

    void Add(const CTempString& name, const CTempString& value, EHidePart hide = eShowLabel);
    void Join(std::string* result) const { m_Joiner.Join(result); }

private:
    bool                    m_ShowMods;
    CTextJoiner<64>         m_Joiner;
    /// Values rewritten for the modifier line; a list keeps them in place
    /// and costs nothing until used.
    std::list<std::string>  m_Quoted;
};

} // namespace sequence
} // namespace objects
} // namespace vorn

#endif
