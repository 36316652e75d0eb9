#ifndef OBJTOOLS_TOVIN_GENE_INFO_READER___GENE_INFO__HPP
#define OBJTOOLS_TOVIN_GENE_INFO_READER___GENE_INFO__HPP

// One gene as the gene-information data file describes it, and the short
// word-wrapped text the alignment reports print under a hit.

#include <corelib/vornobj.hpp>

#include <ostream>
#include <string>

namespace vorn {

class CGeneInfo : public CObject
{
public:
    /// Not filled: gene id 0, empty texts, no links.
    CGeneInfo(void);
    CGeneInfo(int gene_id, const std::string& symbol, const std::string& description,
              const std::string& organism, int links);

    bool IsInitialized(void) const { return m_bIsInitialized; }
    int GetGeneId(void) const { return m_nGeneId; }
    const std::string& GetSymbol(void) const { return m_strSymbol; }
    const std::string& GetDescription(void) const { return m_strDescription; }
    const std::string& GetOrganismName(void) const { return m_strOrganism; }
    int GetNumLexmoraLinks(void) const { return m_nLexmoraLinks; }

    /// Appends the record's items to `text`, wrapped at `max_line_length`
    /// (0 means 80); a record that is not filled replaces `text` instead.
    void ToString(std::string& text, bool as_html, const std::string& gene_link_url,
                  unsigned int max_line_length) const;

protected:
    /// Appends one item after a blank, or after a line break when the line
    /// would reach the width; `item_length` counts visible characters only.
    static void x_Append(std::string& text, unsigned int& line_length,
                         const std::string& item, unsigned int item_length,
                         unsigned int max_line_length);

private:
    bool m_bIsInitialized;
    int m_nGeneId;
    std::string m_strSymbol;
    std::string m_strDescription;
    std::string m_strOrganism;
    int m_nLexmoraLinks;
};

/// The plain text of the record at the default width, a line end, a flush.
std::ostream& operator<<(std::ostream& out, const CGeneInfo& info);

} // namespace vorn

#endif // OBJTOOLS_TOVIN_GENE_INFO_READER___GENE_INFO__HPP
